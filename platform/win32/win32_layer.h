// Inside the layer: what the window, message and start-up parts of the Win32 layer share.
#pragma once

#include <windows.h>

#include <SDL.h>

namespace platform {

// One live window made by CreateWindowExA.
struct WindowRecord {
    HWND handle;
    SDL_Window* sdlWindow;
    WNDPROC procedure;  // the window class's lpfnWndProc, called for each of its messages
    bool destroying;    // DestroyWindow has begun: WM_DESTROY is being sent
    // How many times the window system asked for its contents again (exposed, shown, restored
    // or resized): each is a present that must reach the window.
    unsigned exposures = 0;
};

// The record of a live window, or null.
WindowRecord* findWindow(HWND hWnd);
// The record of the live window with this SDL window id, or null.
WindowRecord* findWindowBySdlId(Uint32 windowId);

// True once SDL's video subsystem is up (the first CreateWindowExA brings it up).
bool videoReady();

// Appends a posted message to the queue that PeekMessageA reads.
void postToQueue(const MSG& message);
// Drops every queued message for a window that is going away.
void discardQueuedMessages(HWND hWnd);

// The instance handle the start-up code hands to WinMain.
HINSTANCE processInstance();

// Destroys every window still open and shuts SDL down; the start-up code calls it after
// WinMain returns.
void shutdownWindowing();

}  // namespace platform
