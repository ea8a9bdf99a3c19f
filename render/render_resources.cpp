#include "render/render_resources.h"

#include <limits>
#include <string>

#include "render/effect_names.h"
#include "render/swap_chain_desc.h"

namespace {

// The full-screen quad as a triangle strip; the top corners carry v = 0 (texture row 0).
const QuadVertex kQuadVertices[4] = {
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f}},
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}},
};

// The vertex normal reaches the effect as TEXCOORD0.
const D3D10_INPUT_ELEMENT_DESC kModelElements[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

const D3D10_INPUT_ELEMENT_DESC kQuadElements[2] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

// Byte size of count elements of elementSize bytes, or false when it does not fit a
// D3D10_BUFFER_DESC::ByteWidth.
bool bufferByteWidth(size_t count, size_t elementSize, UINT& byteWidth) {
    if (count > std::numeric_limits<UINT>::max() / elementSize) {
        return false;
    }
    byteWidth = static_cast<UINT>(count * elementSize);
    return true;
}

// A single-level texture of the render targets' size with default usage.
D3D10_TEXTURE2D_DESC targetSizedTextureDesc(DXGI_FORMAT format, UINT bindFlags) {
    D3D10_TEXTURE2D_DESC desc = {};
    desc.Width = kRenderTargetSize;
    desc.Height = kRenderTargetSize;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    return desc;
}

// An immutable-after-creation buffer with default usage, filled from data.
bool createFilledBuffer(ID3D10Device* device, UINT byteWidth, UINT bindFlags, const void* data,
                        ID3D10Buffer** ppBuffer) {
    D3D10_BUFFER_DESC desc = {};
    desc.ByteWidth = byteWidth;
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = bindFlags;
    desc.CPUAccessFlags = 0;
    desc.MiscFlags = 0;
    D3D10_SUBRESOURCE_DATA initialData = {};
    initialData.pSysMem = data;
    initialData.SysMemPitch = 0;
    initialData.SysMemSlicePitch = 0;
    return SUCCEEDED(device->CreateBuffer(&desc, &initialData, ppBuffer));
}

// A start-up step that fails says why in one line in the debugger output, as the effect's
// build errors do; the user sees nothing.
bool failedBecause(const std::string& why) {
    OutputDebugStringA((std::string(effect_names::kFile) + ": " + why + "\n").c_str());
    return false;
}

// The input layout for the pass at passIndex of technique, validated against its signature.
bool createPassLayout(ID3D10Device* device, ID3D10EffectTechnique* technique, UINT passIndex,
                      const D3D10_INPUT_ELEMENT_DESC* elements, UINT elementCount,
                      ID3D10InputLayout** ppLayout) {
    const std::string passName =
        "pass " + std::to_string(passIndex) + " of technique \"" + effect_names::kTechnique + "\"";
    ID3D10EffectPass* pass = technique->GetPassByIndex(passIndex);
    if (pass == nullptr || !pass->IsValid()) {
        return failedBecause("the effect has no " + passName);
    }
    D3D10_PASS_DESC passDesc = {};
    if (FAILED(pass->GetDesc(&passDesc)) ||
        FAILED(device->CreateInputLayout(elements, elementCount, passDesc.pIAInputSignature,
                                         passDesc.IAInputSignatureSize, ppLayout))) {
        return failedBecause("no input layout for " + passName);
    }
    return true;
}

}  // namespace

bool RenderResources::create(HWND window, const std::vector<ModelVertex>& weldedVertices,
                             const std::vector<uint32_t>& weldedIndices, const ModelBounds& bounds) {
    if (!createDeviceAndSwapChain(window) || !createBackBufferTarget() || !createDepthBuffer()) {
        return false;
    }
    describeViewport();
    if (!createModelBuffers(weldedVertices, weldedIndices) || !createEffect() ||
        !findTechniqueAndModelLayout()) {
        return false;
    }
    placeModel(bounds);
    modelHull = ::modelHull(weldedVertices, !weldedIndices.empty());
    return createOffscreenTargets() && createQuad();
}

// The device and its swap chain on the default adapter, no debug layer.
bool RenderResources::createDeviceAndSwapChain(HWND window) {
    DXGI_SWAP_CHAIN_DESC swapChainDesc = programSwapChainDesc(window);
    return SUCCEEDED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                   D3D10_SDK_VERSION, &swapChainDesc, &swapChain, &device));
}

// The back buffer and its view, bound as the only render target until the frame binds its own.
bool RenderResources::createBackBufferTarget() {
    if (FAILED(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)))) {
        return false;
    }
    if (FAILED(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backBufferView))) {
        return false;
    }
    ID3D10RenderTargetView* backBufferViews[1] = {backBufferView.get()};
    device->OMSetRenderTargets(1, backBufferViews, nullptr);
    return true;
}

// Depth only, no stencil, for the model pass.
bool RenderResources::createDepthBuffer() {
    D3D10_TEXTURE2D_DESC depthDesc = targetSizedTextureDesc(DXGI_FORMAT_D32_FLOAT, D3D10_BIND_DEPTH_STENCIL);
    if (FAILED(device->CreateTexture2D(&depthDesc, nullptr, &depthTexture))) {
        return false;
    }
    D3D10_DEPTH_STENCIL_VIEW_DESC depthViewDesc = {};
    depthViewDesc.Format = depthDesc.Format;
    depthViewDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    depthViewDesc.Texture2D.MipSlice = 0;
    return SUCCEEDED(device->CreateDepthStencilView(depthTexture.get(), &depthViewDesc, &depthView));
}

// The whole target, full depth range; the frame sets it.
void RenderResources::describeViewport() {
    viewport.TopLeftX = 0;
    viewport.TopLeftY = 0;
    viewport.Width = kRenderTargetSize;
    viewport.Height = kRenderTargetSize;
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;
}

// The welded model's vertices and indices. A model without triangles gets no buffers (a
// buffer of zero bytes cannot be created) and the frame draws nothing of it.
bool RenderResources::createModelBuffers(const std::vector<ModelVertex>& weldedVertices,
                                         const std::vector<uint32_t>& weldedIndices) {
    UINT vertexBytes = 0;
    UINT indexBytes = 0;
    if (!bufferByteWidth(weldedVertices.size(), sizeof(ModelVertex), vertexBytes) ||
        !bufferByteWidth(weldedIndices.size(), sizeof(uint32_t), indexBytes)) {
        return false;
    }
    if (vertexBytes > 0 && !createFilledBuffer(device.get(), vertexBytes, D3D10_BIND_VERTEX_BUFFER,
                                               weldedVertices.data(), &modelVertexBuffer)) {
        return false;
    }
    modelIndexCount = static_cast<uint32_t>(weldedIndices.size());
    return indexBytes == 0 || createFilledBuffer(device.get(), indexBytes, D3D10_BIND_INDEX_BUFFER,
                                                 weldedIndices.data(), &modelIndexBuffer);
}

// The effect, from the current directory. Its build errors go to the debugger output
// unchanged; the user sees nothing.
bool RenderResources::createEffect() {
    ComHolder<ID3D10Blob> errors;
    const HRESULT hr = D3DX10CreateEffectFromFileA(effect_names::kFile, nullptr, nullptr, "fx_4_0",
                                                   D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(), nullptr,
                                                   nullptr, &effect, &errors, nullptr);
    if (hr == D3D10_ERROR_FILE_NOT_FOUND) {
        return failedBecause("the effect file cannot be opened in the current directory");
    }
    if (FAILED(hr)) {
        if (errors) {
            // The blob holds GetBufferSize() bytes of text, not always followed by a zero.
            const std::string text(static_cast<const char*>(errors->GetBufferPointer()),
                                   errors->GetBufferSize());
            OutputDebugStringA(text.c_str());
        }
        return false;
    }
    return true;
}

// The technique, and the model's input layout from the signature of its pass 0. An effect
// without the technique yields an invalid technique object rather than null.
bool RenderResources::findTechniqueAndModelLayout() {
    technique = effect->GetTechniqueByName(effect_names::kTechnique);
    if (technique == nullptr || !technique->IsValid()) {
        return failedBecause(std::string("the effect has no technique \"") + effect_names::kTechnique + "\"");
    }
    return createPassLayout(device.get(), technique, 0, kModelElements, 2, &modelLayout);
}

// The box centre to the origin, then the file's +Z turned up (+Y).
void RenderResources::placeModel(const ModelBounds& bounds) {
    D3DXMATRIX translation;
    D3DXMATRIX rotation;
    D3DXMatrixTranslation(&translation, -bounds.center[0], -bounds.center[1], -bounds.center[2]);
    D3DXMatrixRotationX(&rotation, -1.5707964f);
    D3DXMatrixMultiply(&baseWorld, &translation, &rotation);
}

// The two offscreen targets the model pass and the blur passes write, from one description.
bool RenderResources::createOffscreenTargets() {
    D3D10_TEXTURE2D_DESC targetDesc = targetSizedTextureDesc(
        DXGI_FORMAT_R16G16B16A16_FLOAT, D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
    for (OffscreenTarget& target : targets) {
        if (FAILED(device->CreateTexture2D(&targetDesc, nullptr, &target.texture)) ||
            FAILED(device->CreateRenderTargetView(target.texture.get(), nullptr, &target.renderView)) ||
            FAILED(device->CreateShaderResourceView(target.texture.get(), nullptr, &target.shaderView))) {
            return false;
        }
    }
    return true;
}

// The full-screen quad, and its input layout from the signature of pass 1.
bool RenderResources::createQuad() {
    return createFilledBuffer(device.get(), sizeof(kQuadVertices), D3D10_BIND_VERTEX_BUFFER, kQuadVertices,
                              &quadVertexBuffer) &&
           createPassLayout(device.get(), technique, 1, kQuadElements, 2, &quadLayout);
}

void RenderResources::release() {
    // Only a complete set (its last object made) has a pipeline worth unbinding.
    if (device && quadLayout) {
        device->ClearState();
    }
    quadLayout.reset();
    quadVertexBuffer.reset();
    for (int i = 1; i >= 0; --i) {
        targets[i].shaderView.reset();
        targets[i].renderView.reset();
        targets[i].texture.reset();
    }
    modelLayout.reset();
    technique = nullptr;
    effect.reset();
    modelIndexBuffer.reset();
    modelVertexBuffer.reset();
    depthView.reset();
    depthTexture.reset();
    backBufferView.reset();
    backBuffer.reset();
    swapChain.reset();
    device.reset();
}
