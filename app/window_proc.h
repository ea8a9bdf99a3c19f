// The window procedure of the main window.
#pragma once

#include <windows.h>

// Records mouse and character input in inputState and posts the quit message when the window
// is destroyed. Every message except WM_DESTROY also goes on to DefWindowProcA.
LRESULT CALLBACK windowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
