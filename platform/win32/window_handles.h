// Inside the layer: the SDL window behind a window handle made by CreateWindowExA, so that the
// Direct3D side can create its GL context and present on it.
#pragma once

#include <windows.h>

struct SDL_Window;

namespace platform {

// The SDL window of a live window made by CreateWindowExA; null for any other handle (null,
// destroyed or never made). Windows are created with SDL_WINDOW_OPENGL.
SDL_Window* sdlWindowFromHandle(HWND hWnd);

}  // namespace platform
