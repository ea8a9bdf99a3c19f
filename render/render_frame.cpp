/*
 * Draws one frame of the model with a glow. The model pass writes the picture to the back buffer
 * and the glow source to target 0, two blur passes carry the glow through target 1 and back into
 * target 0, and a composite adds it to the back buffer. The passes share device and effect state
 * left by earlier steps, so the order in drawPasses is fixed: clear, model, quad binding, blur
 * across, blur down, composite. GlowReach, computed from the same matrices that place the model,
 * limits the quad passes to the pixels the glow can touch.
 */
#include "render/render_frame.h"

#include "render/effect_names.h"
#include "render/glow_reach.h"
#include "render/swap_chain_desc.h"

namespace {

const FLOAT kBackBufferClear[4] = {0.2f, 0.2f, 0.2f, 1.0f};
// Black matters here: the blur passes write only inside their rectangles but may read texels
// outside them, which must add nothing to the sum.
const FLOAT kTargetClear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
// One texel of the targets, across and then down.
FLOAT kHorizontalBlurStep[4] = {1.0f / kRenderTargetSize, 0.0f, 0.0f, 0.0f};
FLOAT kVerticalBlurStep[4] = {0.0f, 1.0f / kRenderTargetSize, 0.0f, 0.0f};
// Goes both to the shader and to glowReach, which must agree, or the scissor would cut the glow.
// With 40 taps the blur reaches ceil(39 * 0.5 + 0.5) = 20 texels; with the margins the hull's box
// grows by 24 pixels sideways for the first blur, and by 25 on every side for the second blur and
// the composite.
constexpr int kBlurTapCount = 40;
constexpr float kBrightnessPower = 10.0f;
constexpr float kFieldOfView = 0.5235988f;  // pi / 6, vertical

ID3D10EffectVariable* variable(const RenderResources& resources, const char* name) {
    return resources.effect->GetVariableByName(name);
}

// Binds target as the only render target (no depth), sets the source texture and applies pass name, in that
// order, so that the pass never binds for reading a texture that is still an output. The quad
// passes' rasterizer state has the scissor test on: they write only inside `within`.
void drawQuadPass(const RenderResources& resources, ID3D10EffectTechnique* technique,
                  ID3D10RenderTargetView* target, ID3D10ShaderResourceView* source, const char* name,
                  const D3D10_RECT& within) {
    // SetResource only stores the view in the effect; Apply is what binds it to the device. By
    // then OMSetRenderTargets has released the source as an output, otherwise Direct3D would bind
    // null in its place. The four vertices drawn are the strip set up by bindQuad.
    ID3D10Device* device = resources.device.get();
    variable(resources, effect_names::kSourceTexture)->AsShaderResource()->SetResource(source);
    ID3D10RenderTargetView* targets[1] = {target};
    device->OMSetRenderTargets(1, targets, nullptr);
    device->RSSetScissorRects(1, &within);
    technique->GetPassByName(name)->Apply(0);
    device->Draw(4, 0);
}

}  // namespace

// Row vectors: the model is placed by baseWorld first and then turned by yaw. The eye sits on the
// negative z axis looking at the origin: cameraDistance 10 and zoomOffset 3 put it at z = -7, with
// the far plane 20 away. zoomOffset must stay below cameraDistance, since at equality the eye
// meets its target and the view has no direction.
FrameMatrices frameMatrices(const RenderResources& resources, const ViewState& view) {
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

// The viewport set here serves the whole frame. Clears ignore the scissor rectangle, so what the
// last frame left outside this frame's reach goes too.
void clearTargets(const RenderResources& resources) {
    ID3D10Device* device = resources.device.get();
    device->RSSetViewports(1, &resources.viewport);
    device->ClearRenderTargetView(resources.backBufferView.get(), kBackBufferClear);
    device->ClearRenderTargetView(resources.targets[0].renderView.get(), kTargetClear);
    device->ClearRenderTargetView(resources.targets[1].renderView.get(), kTargetClear);
    device->ClearDepthStencilView(resources.depthView.get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
}

void drawModel(const RenderResources& resources, const ViewState& view, const FrameMatrices& matrices) {
    ID3D10Device* device = resources.device.get();
    // The order is the pass's output order: slot 0 is the picture, slot 1 the glow source. Both
    // share one depth test.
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

    // SetMatrix takes a non-const pointer but only reads the sixteen floats, hence the cast.
    variable(resources, effect_names::kWorldView)
        ->AsMatrix()
        ->SetMatrix(const_cast<float*>(static_cast<const float*>(matrices.worldView)));
    variable(resources, effect_names::kWorldViewProjection)
        ->AsMatrix()
        ->SetMatrix(const_cast<float*>(static_cast<const float*>(matrices.worldViewProjection)));
    variable(resources, effect_names::kSpecularPower)->AsScalar()->SetFloat(view.specPower);
    variable(resources, effect_names::kSpecularStrength)->AsScalar()->SetFloat(view.specEff);
    variable(resources, effect_names::kModelAlpha)->AsScalar()->SetFloat(view.modelAlpha);

    // Apply sends the values set above to the device; one set after it would miss this draw.
    resources.technique->GetPassByName(effect_names::kModelPass)->Apply(0);
    if (resources.modelIndexCount > 0) {
        device->DrawIndexed(resources.modelIndexCount, 0, 0);
    }
}

// Called once after drawModel, whose vertex buffer, layout and topology it replaces; the three
// quad passes that follow rely on it.
void bindQuad(const RenderResources& resources) {
    ID3D10Device* device = resources.device.get();
    ID3D10Buffer* quadBuffers[1] = {resources.quadVertexBuffer.get()};
    UINT quadStride = sizeof(QuadVertex);
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, quadBuffers, &quadStride, &offset);
    device->IASetInputLayout(resources.quadLayout.get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
}

// The across pass must run first, because the down pass reads what it left in target 1.
// blurTechnique needs a pass of the blur's name and must read the variables of resources.effect,
// as those are the ones set here.
void blurGlowPass(const RenderResources& resources, ID3D10EffectTechnique* blurTechnique,
                  BlurDirection direction, const GlowReach& reach) {
    // Across: target 0 into target 1; down: back into target 0, around the model's box.
    const bool across = direction == BlurDirection::kAcross;
    const OffscreenTarget& source = resources.targets[across ? 0 : 1];
    const OffscreenTarget& target = resources.targets[across ? 1 : 0];
    variable(resources, effect_names::kBlurTapCount)->AsScalar()->SetInt(kBlurTapCount);
    variable(resources, effect_names::kBlurStep)
        ->AsVector()
        ->SetFloatVector(across ? kHorizontalBlurStep : kVerticalBlurStep);
    drawQuadPass(resources, blurTechnique, target.renderView.get(), source.shaderView.get(),
                 effect_names::kBlurPass, across ? reach.across : reach.around);
}

// Expects the finished blur in target 0, and uses the program's own technique even when the blur
// ran with another.
void composeGlow(const RenderResources& resources, const GlowReach& reach) {
    variable(resources, effect_names::kBrightnessPower)->AsScalar()->SetFloat(kBrightnessPower);
    drawQuadPass(resources, resources.technique, resources.backBufferView.get(),
                 resources.targets[0].shaderView.get(), effect_names::kCompositePass, reach.around);
}

namespace {

GlowReach reachOf(const RenderResources& resources, const FrameMatrices& matrices) {
    return glowReach(resources.modelHull, matrices.worldViewProjection, kBlurTapCount);
}

void drawPasses(const RenderResources& resources, const ViewState& view, const FrameMatrices& matrices,
                const GlowReach& reach, ID3D10EffectTechnique* blurTechnique) {
    clearTargets(resources);
    drawModel(resources, view, matrices);
    bindQuad(resources);
    blurGlowPass(resources, blurTechnique, BlurDirection::kAcross, reach);
    blurGlowPass(resources, blurTechnique, BlurDirection::kDown, reach);
    composeGlow(resources, reach);
}

// Present waits for the vertical blank.
void present(const RenderResources& resources) { resources.swapChain->Present(1, 0); }

}  // namespace

// Draws nothing: it gives the reach for a view ahead of time, in the form renderFrameWithin takes.
GlowReach frameGlowReach(const RenderResources& resources, const ViewState& view) {
    return reachOf(resources, frameMatrices(resources, view));
}

// The reach is used as given, not checked against the view. One taken for another view may cut the
// glow off; a wider one, up to wholeTarget(), gives the same picture at more cost.
void renderFrameWithin(const RenderResources& resources, const ViewState& view, const GlowReach& reach) {
    FrameMatrices matrices = frameMatrices(resources, view);
    drawPasses(resources, view, matrices, reach, resources.technique);
    present(resources);
}

// Leaves the frame in the back buffer without presenting it.
void drawFrameBlurringWith(const RenderResources& resources, const ViewState& view,
                           ID3D10EffectTechnique* blurTechnique) {
    FrameMatrices matrices = frameMatrices(resources, view);
    drawPasses(resources, view, matrices, reachOf(resources, matrices), blurTechnique);
}

void drawFrame(const RenderResources& resources, const ViewState& view) {
    drawFrameBlurringWith(resources, view, resources.technique);
}

void renderFrame(const RenderResources& resources, const ViewState& view) {
    drawFrame(resources, view);
    present(resources);
}
