#include "app/window_proc.h"

#include "app/view_state.h"

namespace {

// Adds in 32-bit two's complement, wrapping where a signed sum would overflow.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

LRESULT CALLBACK windowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_CHAR:
        // Lower-case characters only: 'W' or 'Q' with Shift or Caps Lock do nothing.
        switch (wParam) {
        case 'w': inputState.keyW = 1; break;
        case 's': inputState.keyS = 1; break;
        case 'a': inputState.keyA = 1; break;
        case 'd': inputState.keyD = 1; break;
        case 'q': inputState.keyQ = 1; break;
        default: break;
        }
        break;
    case WM_MOUSEMOVE:
        if (wParam & MK_LBUTTON) {
            int32_t x = LOWORD(lParam);  // unsigned 16-bit
            inputState.dragTotalX = wrappingAdd(inputState.dragTotalX, x - inputState.lastMouseX);
            inputState.lastMouseX = x;
        }
        break;
    case WM_LBUTTONDOWN: inputState.lastMouseX = LOWORD(lParam); break;
    case WM_MOUSEWHEEL:
        // Whole notches only, truncated toward zero; a remainder is not carried over.
        inputState.wheelNotches =
            wrappingAdd(inputState.wheelNotches, GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        break;
    default: break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}
