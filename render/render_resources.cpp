#include "render/render_resources.h"

#include <limits>
#include <string>

namespace {

// Every render resource has the size of the window's fixed client area.
constexpr UINT kTargetSize = 800;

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
bool bufferByteWidth(size_t count, size_t elementSize, UINT& byteWidth)
{
    if (count > std::numeric_limits<UINT>::max() / elementSize) {
        return false;
    }
    byteWidth = static_cast<UINT>(count * elementSize);
    return true;
}

// An immutable-after-creation buffer with default usage, filled from data.
bool createFilledBuffer(ID3D10Device* device, UINT byteWidth, UINT bindFlags, const void* data,
                        ID3D10Buffer** ppBuffer)
{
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

// The input layout for the pass at passIndex of technique, validated against its signature.
bool createPassLayout(ID3D10Device* device, ID3D10EffectTechnique* technique, UINT passIndex,
                      const D3D10_INPUT_ELEMENT_DESC* elements, UINT elementCount,
                      ID3D10InputLayout** ppLayout)
{
    ID3D10EffectPass* pass = technique->GetPassByIndex(passIndex);
    if (pass == nullptr || !pass->IsValid()) {
        return false;
    }
    D3D10_PASS_DESC passDesc = {};
    if (FAILED(pass->GetDesc(&passDesc))) {
        return false;
    }
    return SUCCEEDED(device->CreateInputLayout(elements, elementCount, passDesc.pIAInputSignature,
                                               passDesc.IAInputSignatureSize, ppLayout));
}

}  // namespace

bool RenderResources::create(HWND window, const std::vector<ModelVertex>& weldedVertices,
                             const std::vector<uint32_t>& weldedIndices, const ModelBounds& bounds)
{
    // 1. One 16-bit float buffer on the window, windowed, 60 Hz.
    DXGI_SWAP_CHAIN_DESC swapChainDesc = {};
    swapChainDesc.BufferDesc.Width = kTargetSize;
    swapChainDesc.BufferDesc.Height = kTargetSize;
    swapChainDesc.BufferDesc.RefreshRate.Numerator = 60;
    swapChainDesc.BufferDesc.RefreshRate.Denominator = 1;
    swapChainDesc.BufferDesc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    swapChainDesc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    swapChainDesc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    swapChainDesc.SampleDesc.Count = 1;
    swapChainDesc.SampleDesc.Quality = 0;
    swapChainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    swapChainDesc.BufferCount = 1;
    swapChainDesc.OutputWindow = window;
    swapChainDesc.Windowed = TRUE;
    swapChainDesc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    swapChainDesc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;

    // 2. Device and swap chain on the default adapter, no debug layer.
    if (FAILED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                             D3D10_SDK_VERSION, &swapChainDesc, &swapChain,
                                             &device))) {
        return false;
    }

    // 3, 4, 5. The back buffer, its view, bound as the render target.
    if (FAILED(swapChain->GetBuffer(0, IID_ID3D10Texture2D,
                                    reinterpret_cast<void**>(&backBuffer)))) {
        return false;
    }
    if (FAILED(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backBufferView))) {
        return false;
    }
    ID3D10RenderTargetView* backBufferViews[1] = {backBufferView.get()};
    device->OMSetRenderTargets(1, backBufferViews, nullptr);

    // 6. Depth only, no stencil.
    D3D10_TEXTURE2D_DESC depthDesc = {};
    depthDesc.Width = kTargetSize;
    depthDesc.Height = kTargetSize;
    depthDesc.MipLevels = 1;
    depthDesc.ArraySize = 1;
    depthDesc.Format = DXGI_FORMAT_D32_FLOAT;
    depthDesc.SampleDesc.Count = 1;
    depthDesc.SampleDesc.Quality = 0;
    depthDesc.Usage = D3D10_USAGE_DEFAULT;
    depthDesc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    depthDesc.CPUAccessFlags = 0;
    depthDesc.MiscFlags = 0;
    if (FAILED(device->CreateTexture2D(&depthDesc, nullptr, &depthTexture))) {
        return false;
    }
    D3D10_DEPTH_STENCIL_VIEW_DESC depthViewDesc = {};
    depthViewDesc.Format = depthDesc.Format;
    depthViewDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    depthViewDesc.Texture2D.MipSlice = 0;
    if (FAILED(device->CreateDepthStencilView(depthTexture.get(), &depthViewDesc, &depthView))) {
        return false;
    }

    // 7. Applied by the frame, not here.
    viewport.TopLeftX = 0;
    viewport.TopLeftY = 0;
    viewport.Width = kTargetSize;
    viewport.Height = kTargetSize;
    viewport.MinDepth = 0.0f;
    viewport.MaxDepth = 1.0f;

    // 8, 9. The welded model. A model without triangles gets no buffers (a buffer of zero
    // bytes cannot be created) and the frame draws nothing of it.
    UINT vertexBytes = 0;
    UINT indexBytes = 0;
    if (!bufferByteWidth(weldedVertices.size(), sizeof(ModelVertex), vertexBytes) ||
        !bufferByteWidth(weldedIndices.size(), sizeof(uint32_t), indexBytes)) {
        return false;
    }
    if (vertexBytes > 0 &&
        !createFilledBuffer(device.get(), vertexBytes, D3D10_BIND_VERTEX_BUFFER,
                            weldedVertices.data(), &modelVertexBuffer)) {
        return false;
    }
    modelIndexCount = static_cast<uint32_t>(weldedIndices.size());
    if (indexBytes > 0 &&
        !createFilledBuffer(device.get(), indexBytes, D3D10_BIND_INDEX_BUFFER,
                            weldedIndices.data(), &modelIndexBuffer)) {
        return false;
    }

    // 10. The effect, from the current directory. Its build errors go to the debugger output
    // unchanged; the user sees nothing.
    {
        ComHolder<ID3D10Blob> errors;
        if (FAILED(D3DX10CreateEffectFromFileA("multirendertarget.fx", nullptr, nullptr,
                                               "fx_4_0", D3D10_SHADER_ENABLE_STRICTNESS, 0,
                                               device.get(), nullptr, nullptr, &effect, &errors,
                                               nullptr))) {
            if (errors) {
                // The blob holds GetBufferSize() bytes of text, not always followed by a zero.
                const std::string text(static_cast<const char*>(errors->GetBufferPointer()),
                                       errors->GetBufferSize());
                OutputDebugStringA(text.c_str());
            }
            return false;
        }
    }

    // 11. The technique and the model layout from the signature of pass 0. An effect without
    // "tech" yields an invalid technique object rather than null.
    technique = effect->GetTechniqueByName("tech");
    if (technique == nullptr || !technique->IsValid()) {
        return false;
    }
    if (!createPassLayout(device.get(), technique, 0, kModelElements, 2, &modelLayout)) {
        return false;
    }

    // 12. Box centre to the origin, then the file's +Z turned up (+Y).
    D3DXMATRIX translation;
    D3DXMATRIX rotation;
    D3DXMatrixTranslation(&translation, -bounds.center[0], -bounds.center[1], -bounds.center[2]);
    D3DXMatrixRotationX(&rotation, -1.5707964f);
    D3DXMatrixMultiply(&baseWorld, &translation, &rotation);

    // 13. Two offscreen targets from one description.
    D3D10_TEXTURE2D_DESC targetDesc = {};
    targetDesc.Width = kTargetSize;
    targetDesc.Height = kTargetSize;
    targetDesc.MipLevels = 1;
    targetDesc.ArraySize = 1;
    targetDesc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    targetDesc.SampleDesc.Count = 1;
    targetDesc.SampleDesc.Quality = 0;
    targetDesc.Usage = D3D10_USAGE_DEFAULT;
    targetDesc.BindFlags = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
    targetDesc.CPUAccessFlags = 0;
    targetDesc.MiscFlags = 0;
    for (OffscreenTarget& target : targets) {
        if (FAILED(device->CreateTexture2D(&targetDesc, nullptr, &target.texture)) ||
            FAILED(device->CreateRenderTargetView(target.texture.get(), nullptr,
                                                  &target.renderView)) ||
            FAILED(device->CreateShaderResourceView(target.texture.get(), nullptr,
                                                    &target.shaderView))) {
            return false;
        }
    }

    // 14. The full-screen quad.
    if (!createFilledBuffer(device.get(), sizeof(kQuadVertices), D3D10_BIND_VERTEX_BUFFER,
                            kQuadVertices, &quadVertexBuffer)) {
        return false;
    }

    // 15. The quad layout from the signature of pass 1.
    if (!createPassLayout(device.get(), technique, 1, kQuadElements, 2, &quadLayout)) {
        return false;
    }

    // 16.
    return true;
}

void RenderResources::release()
{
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
