// The main loop: messages to the window procedure, frames in between.
#pragma once

#include <windows.h>

#include "app/view_state.h"
#include "render/render_resources.h"

// Takes one waiting message into `message` and dispatches it; false, with `message` left as it
// was, when none is waiting.
bool dispatchWaitingMessage(MSG& message);

// The next frame: the input gathered since the last one moves the view, then renderFrame draws
// and presents it (its present paces the caller).
void renderNextFrame(const RenderResources& resources, ViewState& view);

// One waiting message per turn; a frame whenever none is waiting. The record keeps the last
// message taken, so the pump ends only once WM_QUIT has been taken and dispatched.
void runMessagePump(const RenderResources& resources, ViewState& view);
