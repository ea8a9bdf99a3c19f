// One frame: the model pass into the back buffer and offscreen target 0, two blur passes, the
// glow composite, and the present.
#pragma once

#include "app/view_state.h"
#include "render/render_resources.h"

// Draws and presents one image with the current view state. Checks nothing and reports
// nothing; a failed call is simply tried again next frame.
void renderFrame(const RenderResources& resources, const ViewState& view);
