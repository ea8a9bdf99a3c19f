// The one window helper of the tests: a window of the program's client size made by
// CreateWindowExA, of a plain class or of the test's own.
#pragma once

#include <windows.h>

namespace testsupport {

inline LRESULT CALLBACK testWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// A hidden WS_OVERLAPPEDWINDOW window whose client area is width x height (the program's
// 800 x 800 unless asked otherwise), of the registered class `className`, or when that is null
// of a class that only does what DefWindowProcA does.
inline HWND createTestWindow(const char* title, const char* className = nullptr, int width = 800,
                             int height = 800) {
    static const char* const kPlainClass = "plain test window";
    static bool registered = false;
    if (className == nullptr && !registered) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.lpszClassName = kPlainClass;
        registered = RegisterClassExA(&windowClass) != 0;
    }
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowExA(0, className != nullptr ? className : kPlainClass, title, WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                           nullptr, nullptr, nullptr);
}

}  // namespace testsupport
