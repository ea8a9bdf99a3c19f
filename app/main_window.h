// The viewer's main window.
#pragma once

#include <windows.h>

// The client area every render resource is made for.
constexpr LONG kClientWidth = 800;
constexpr LONG kClientHeight = 800;

// Registers the window class (its procedure is windowProc) and creates the main window, not
// yet shown; null when either fails. Once per process: the class stays registered.
HWND createMainWindow(HINSTANCE hInstance);
