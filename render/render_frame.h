// One frame: the model pass into the back buffer and offscreen target 0, two blur passes, the
// glow composite, and the present.
#pragma once

#include "app/view_state.h"
#include "render/glow_reach.h"
#include "render/render_resources.h"

// Draws and presents one image with the current view state. Checks nothing and reports
// nothing; a failed call is simply tried again next frame.
void renderFrame(const RenderResources& resources, const ViewState& view);

// Everything renderFrame does but the present: the frame left in the back buffer. The frame
// benchmark times this (the present with sync interval 1 would time the display's pacing).
void drawFrame(const RenderResources& resources, const ViewState& view);

// The rectangles the glow can reach in the frame renderFrame would draw for this view state.
GlowReach frameGlowReach(const RenderResources& resources, const ViewState& view);

// The steps of drawFrame, in its order, public so that the frame benchmark times each of them
// (and the blur with another technique's pass) on the program's own resources.

// World-view and world-view-projection of the current view (row vectors: the left factor acts
// first).
struct FrameMatrices {
    D3DXMATRIX worldView;
    D3DXMATRIX worldViewProjection;
};
FrameMatrices frameMatrices(const RenderResources& resources, const ViewState& view);

// Sets the viewport; the back buffer to the background grey, both offscreen targets to black,
// depth to far.
void clearTargets(const RenderResources& resources);

// The model pass writes the back buffer and offscreen target 0 at once, depth tested, with the
// matrices and the eased effect values. A model without triangles has nothing to draw.
void drawModel(const RenderResources& resources, const ViewState& view, const FrameMatrices& matrices);

// Quad input assembly, shared by the blur and composite passes. The model's index buffer stays
// bound; quad draws do not use it.
void bindQuad(const RenderResources& resources);

// One blur pass, pass "p2" of blurTechnique (the frame's is resources.technique): across, the
// model's glow in target 0 into target 1 within reach.across; down, target 1 back into target 0
// within reach.around.
enum class BlurDirection { kAcross, kDown };
void blurGlowPass(const RenderResources& resources, ID3D10EffectTechnique* blurTechnique,
                  BlurDirection direction, const GlowReach& reach);

// The blurred glow in target 0 over the model image in the back buffer, within reach.around.
void composeGlow(const RenderResources& resources, const GlowReach& reach);

// drawFrame with the blur passes taken from pass "p2" of blurTechnique (drawFrame's is
// resources.technique): the frame benchmark holds the blur against a plain one this way.
void drawFrameBlurringWith(const RenderResources& resources, const ViewState& view,
                           ID3D10EffectTechnique* blurTechnique);

// The same frame with the blur and composite passes kept to `reach` (renderFrame keeps them to
// frameGlowReach; the whole target in both gives every pixel to them).
void renderFrameWithin(const RenderResources& resources, const ViewState& view, const GlowReach& reach);
