// Tests and benchmarks that need the program's device: a plain window made by CreateWindowExA
// and the swap-chain description the program asks for.
#pragma once

#include <dxgi.h>
#include <windows.h>

namespace testsupport {

inline LRESULT CALLBACK testWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// A window of the given outer size, of a class that only does what DefWindowProcA does.
inline HWND createTestWindow(int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.lpszClassName = "d3d10test";
        registered = RegisterClassExA(&windowClass) != 0;
    }
    return CreateWindowExA(0, "d3d10test", "d3d10 test", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                           nullptr, nullptr, nullptr, nullptr);
}

// The swap-chain description of the program, on the given window.
inline DXGI_SWAP_CHAIN_DESC programSwapChainDesc(HWND window) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = 800;
    desc.BufferDesc.Height = 800;
    desc.BufferDesc.RefreshRate = {60, 1};
    desc.BufferDesc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    return desc;
}

}  // namespace testsupport
