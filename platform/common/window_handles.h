// Inside the layer: the SDL window behind a window handle made by CreateWindowExA, so that the
// Direct3D side can create its GL context and present on it. The Win32 side (win32/window.cpp)
// defines these; they live here so that d3d10/ reads them without including win32/.
#pragma once

#include <windows.h>

struct SDL_Window;

namespace platform {

// The SDL window of a live window made by CreateWindowExA; null for any other handle (null,
// destroyed or never made). Windows are created with SDL_WINDOW_OPENGL.
SDL_Window* sdlWindowFromHandle(HWND hWnd);

// How many times the window system has asked for the window's contents again (exposed, shown,
// restored, resized) so far: Present copies its image to the window again when it changes.
// 0 for a handle that is not a live window.
unsigned windowExposures(HWND hWnd);

}  // namespace platform
