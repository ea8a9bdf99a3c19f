#include "render/render_frame.h"

#include "render/effect_names.h"
#include "render/glow_reach.h"
#include "render/swap_chain_desc.h"

namespace {

const FLOAT kBackBufferClear[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const FLOAT kTargetClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// One texel of the targets, across and then down.
FLOAT kHorizontalBlurStep[4] = {1.0f / kRenderTargetSize, 0.0f, 0.0f, 0.0f};
FLOAT kVerticalBlurStep[4] = {0.0f, 1.0f / kRenderTargetSize, 0.0f, 0.0f};
constexpr int kBlurTapCount = 40;
constexpr float kBrightnessPower = 10.0f;
constexpr float kFieldOfView = 0.5235988f;  // pi / 6, vertical

ID3D10EffectVariable* variable(const RenderResources& resources, const char* name)
{
    return resources.effect->GetVariableByName(name);
}

// Binds target as the only render target (no depth), sets the source texture and applies pass name, in that
// order, so that the pass never binds for reading a texture that is still an output. The quad
// passes' rasterizer state has the scissor test on: they write only inside `within`.
void drawQuadPass(const RenderResources& resources, ID3D10RenderTargetView* target,
                  ID3D10ShaderResourceView* source, const char* name, const D3D10_RECT& within)
{
    ID3D10Device* device = resources.device.get();
    variable(resources, effect_names::kSourceTexture)->AsShaderResource()->SetResource(source);
    ID3D10RenderTargetView* targets[1] = {target};
    device->OMSetRenderTargets(1, targets, nullptr);
    device->RSSetScissorRects(1, &within);
    resources.technique->GetPassByName(name)->Apply(0);
    device->Draw(4, 0);
}

// World-view and world-view-projection of the current view (row vectors: the left factor acts
// first).
struct FrameMatrices {
    D3DXMATRIX worldView;
    D3DXMATRIX worldViewProjection;
};

FrameMatrices frameMatrices(const RenderResources& resources, const ViewState& view)
{
    D3DXMATRIX yawRotation;
    D3DXMATRIX world;
    D3DXMatrixRotationY(&yawRotation, view.yaw);
    D3DXMatrixMultiply(&world, &resources.baseWorld, &yawRotation);
    D3DXVECTOR3 eye(0.0f, 0.0f, view.zoomOffset - view.cameraDistance);
    D3DXVECTOR3 lookAt(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX viewMatrix;
    D3DXMatrixLookAtLH(&viewMatrix, &eye, &lookAt, &up);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, 1.0f, 0.1f, 2.0f * view.cameraDistance);
    FrameMatrices matrices;
    D3DXMatrixMultiply(&matrices.worldView, &world, &viewMatrix);
    D3DXMatrixMultiply(&matrices.worldViewProjection, &matrices.worldView, &projection);
    return matrices;
}

// The back buffer to the background grey, both offscreen targets to black, depth to far.
void clearTargets(const RenderResources& resources)
{
    ID3D10Device* device = resources.device.get();
    device->ClearRenderTargetView(resources.backBufferView.get(), kBackBufferClear);
    device->ClearRenderTargetView(resources.targets[0].renderView.get(), kTargetClear);
    device->ClearRenderTargetView(resources.targets[1].renderView.get(), kTargetClear);
    device->ClearDepthStencilView(resources.depthView.get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
}

// The model pass writes the back buffer and offscreen target 0 at once, depth tested, with the
// matrices and the eased effect values. A model without triangles has nothing to draw.
void drawModel(const RenderResources& resources, const ViewState& view, FrameMatrices& matrices)
{
    ID3D10Device* device = resources.device.get();
    ID3D10RenderTargetView* modelTargets[2] = {resources.backBufferView.get(),
                                               resources.targets[0].renderView.get()};
    device->OMSetRenderTargets(2, modelTargets, resources.depthView.get());

    ID3D10Buffer* modelBuffers[1] = {resources.modelVertexBuffer.get()};
    UINT modelStride = sizeof(ModelVertex);
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, modelBuffers, &modelStride, &offset);
    device->IASetIndexBuffer(resources.modelIndexBuffer.get(), DXGI_FORMAT_R32_UINT, 0);
    device->IASetInputLayout(resources.modelLayout.get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    variable(resources, effect_names::kWorldView)->AsMatrix()->SetMatrix(static_cast<float*>(matrices.worldView));
    variable(resources, effect_names::kWorldViewProjection)->AsMatrix()->SetMatrix(static_cast<float*>(matrices.worldViewProjection));
    variable(resources, effect_names::kSpecularPower)->AsScalar()->SetFloat(view.specPower);
    variable(resources, effect_names::kSpecularStrength)->AsScalar()->SetFloat(view.specEff);
    variable(resources, effect_names::kModelAlpha)->AsScalar()->SetFloat(view.modelAlpha);

    resources.technique->GetPassByName(effect_names::kModelPass)->Apply(0);
    if (resources.modelIndexCount > 0) {
        device->DrawIndexed(resources.modelIndexCount, 0, 0);
    }
}

// Quad input assembly, shared by the blur and composite passes. The model's index buffer stays
// bound; quad draws do not use it.
void bindQuad(const RenderResources& resources)
{
    ID3D10Device* device = resources.device.get();
    ID3D10Buffer* quadBuffers[1] = {resources.quadVertexBuffer.get()};
    UINT quadStride = sizeof(QuadVertex);
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, quadBuffers, &quadStride, &offset);
    device->IASetInputLayout(resources.quadLayout.get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
}

// The model's glow in target 0 blurred across into target 1, then down back into target 0.
void blurGlow(const RenderResources& resources, const GlowReach& reach)
{
    variable(resources, effect_names::kBlurTapCount)->AsScalar()->SetInt(kBlurTapCount);
    variable(resources, effect_names::kBlurStep)->AsVector()->SetFloatVector(kHorizontalBlurStep);
    drawQuadPass(resources, resources.targets[1].renderView.get(),
                 resources.targets[0].shaderView.get(), effect_names::kBlurPass, reach.across);
    variable(resources, effect_names::kBlurStep)->AsVector()->SetFloatVector(kVerticalBlurStep);
    drawQuadPass(resources, resources.targets[0].renderView.get(),
                 resources.targets[1].shaderView.get(), effect_names::kBlurPass, reach.around);
}

// The blurred glow over the model image in the back buffer.
void composeGlow(const RenderResources& resources, const GlowReach& reach)
{
    variable(resources, effect_names::kBrightnessPower)->AsScalar()->SetFloat(kBrightnessPower);
    drawQuadPass(resources, resources.backBufferView.get(),
                 resources.targets[0].shaderView.get(), effect_names::kCompositePass, reach.around);
}

GlowReach reachOf(const RenderResources& resources, const FrameMatrices& matrices)
{
    return glowReach(resources.modelBox, resources.modelIndexCount > 0,
                     matrices.worldViewProjection, kBlurTapCount);
}

void drawPasses(const RenderResources& resources, const ViewState& view, FrameMatrices& matrices,
                const GlowReach& reach)
{
    resources.device->RSSetViewports(1, &resources.viewport);
    clearTargets(resources);
    drawModel(resources, view, matrices);
    bindQuad(resources);
    blurGlow(resources, reach);
    composeGlow(resources, reach);
}

// Present waits for the vertical blank.
void present(const RenderResources& resources)
{
    resources.swapChain->Present(1, 0);
}

}  // namespace

GlowReach frameGlowReach(const RenderResources& resources, const ViewState& view)
{
    return reachOf(resources, frameMatrices(resources, view));
}

void renderFrameWithin(const RenderResources& resources, const ViewState& view, const GlowReach& reach)
{
    FrameMatrices matrices = frameMatrices(resources, view);
    drawPasses(resources, view, matrices, reach);
    present(resources);
}

void drawFrame(const RenderResources& resources, const ViewState& view)
{
    FrameMatrices matrices = frameMatrices(resources, view);
    drawPasses(resources, view, matrices, reachOf(resources, matrices));
}

void renderFrame(const RenderResources& resources, const ViewState& view)
{
    drawFrame(resources, view);
    present(resources);
}
