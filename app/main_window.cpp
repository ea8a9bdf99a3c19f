#include "app/main_window.h"

#include "app/window_proc.h"

namespace {

// "マルチレンダーターゲットサンプルプログラム" in code page 932 bytes for the ANSI calls: the
// window class name and the window title.
const char kTitle[] =
    "\x83\x7d\x83\x8b\x83\x60\x83\x8c\x83\x93\x83\x5f\x81\x5b\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67"
    "\x83\x54\x83\x93\x83\x76\x83\x8b\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80";

}  // namespace

HWND createMainWindow(HINSTANCE hInstance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = hInstance;
    windowClass.hIcon = nullptr;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kTitle;
    windowClass.hIconSm = nullptr;
    if (!RegisterClassExA(&windowClass)) return nullptr;

    // The outer size whose client area is exactly 800 x 800.
    RECT frame = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, kTitle, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, frame.right - frame.left,
                           frame.bottom - frame.top, nullptr, nullptr, hInstance, nullptr);
}
