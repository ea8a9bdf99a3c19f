// The swap chain the program asks for, shared with the tests and benchmarks that need the
// program's own device.
#pragma once

#include <windows.h>
#include <dxgi.h>

// Every render resource has the size of the window's fixed client area.
constexpr UINT kRenderTargetSize = 800;

// One 16-bit float buffer on the window, windowed, 60 Hz, mode switches allowed.
inline DXGI_SWAP_CHAIN_DESC programSwapChainDesc(HWND window) {
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc.Width = kRenderTargetSize;
    desc.BufferDesc.Height = kRenderTargetSize;
    desc.BufferDesc.RefreshRate.Numerator = 60;
    desc.BufferDesc.RefreshRate.Denominator = 1;
    desc.BufferDesc.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    desc.BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED;
    desc.BufferDesc.Scaling = DXGI_MODE_SCALING_UNSPECIFIED;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    return desc;
}
