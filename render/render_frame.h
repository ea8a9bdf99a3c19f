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

// The same frame with the blur and composite passes kept to `reach` (renderFrame keeps them to
// frameGlowReach; the whole target in both gives every pixel to them).
void renderFrameWithin(const RenderResources& resources, const ViewState& view, const GlowReach& reach);
