/*
 * Empties the message queue before each frame, all on one thread, so inputState needs no lock.
 */
#include "app/message_pump.h"

#include "render/render_frame.h"

bool dispatchWaitingMessage(MSG& message) {
    // The null window filter also lets through WM_QUIT, which belongs to no window.
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    return true;
}

void renderNextFrame(const RenderResources& resources, ViewState& view) {
    view.advance(inputState);
    renderFrame(resources, view);
}

void runMessagePump(const RenderResources& resources, ViewState& view) {
    // Zeroed because the loop test can read it before any message arrives.
    MSG message = {};
    do {
        if (!dispatchWaitingMessage(message)) {
            renderNextFrame(resources, view);  // its present paces the loop
        }
    } while (message.message != WM_QUIT);
}
