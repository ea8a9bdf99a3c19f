// D3D10CreateDeviceAndSwapChain: the arguments checked, the device made on the output window,
// its back buffer, and the swap chain that presents it.
#include <SDL.h>

#include <algorithm>

#include "platform/common/window_handles.h"
#include "platform/d3d10/device.h"
#include "platform/d3d10/swap_chain.h"
#include "platform/d3d10/texture_2d.h"
#include "platform/d3d10/validation.h"

namespace platform::gl {
namespace {

// Width or height 0: the window's client size, as DXGI does.
void fillClientSize(DXGI_SWAP_CHAIN_DESC& desc, SDL_Window* window) {
    // SDL is asked only when a side is missing, and a side the program gave is kept: width 0 and
    // height 600 on a 1280 by 720 window give 1280 by 600.
    if (desc.BufferDesc.Width != 0 && desc.BufferDesc.Height != 0) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // At least 1, so a window reported as 0 wide can't give a texture without texels.
    if (desc.BufferDesc.Width == 0) desc.BufferDesc.Width = static_cast<UINT>(std::max(width, 1));
    if (desc.BufferDesc.Height == 0) desc.BufferDesc.Height = static_cast<UINT>(std::max(height, 1));
}

// The back buffer: a render target of the swap chain's size and format (and a shader resource
// when the program asks for DXGI_USAGE_SHADER_INPUT).
D3D10_TEXTURE2D_DESC backBufferDesc(const DXGI_SWAP_CHAIN_DESC& desc) {
    D3D10_TEXTURE2D_DESC bufferDesc{};
    bufferDesc.Width = desc.BufferDesc.Width;
    bufferDesc.Height = desc.BufferDesc.Height;
    bufferDesc.MipLevels = 1;
    bufferDesc.ArraySize = 1;
    bufferDesc.Format = desc.BufferDesc.Format;
    bufferDesc.SampleDesc = {1, 0};
    bufferDesc.Usage = D3D10_USAGE_DEFAULT;
    bufferDesc.BindFlags = D3D10_BIND_RENDER_TARGET;
    if (desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) bufferDesc.BindFlags |= D3D10_BIND_SHADER_RESOURCE;
    return bufferDesc;
}

}  // namespace
}  // namespace platform::gl

HRESULT WINAPI D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType,
                                             HMODULE Software, UINT Flags, UINT SDKVersion,
                                             DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                                             IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice) {
    // Cleared before any check, so every failing return below leaves the program null pointers.
    // Either may itself be null here, as the arguments aren't validated yet.
    if (ppSwapChain) *ppSwapChain = nullptr;
    if (ppDevice) *ppDevice = nullptr;
    HRESULT valid = platform::gl::validateDeviceAndSwapChain(
        pAdapter, DriverType, Software, Flags, SDKVersion, pSwapChainDesc, ppSwapChain, ppDevice);
    if (FAILED(valid)) return valid;
    // A copy: the size filled in below doesn't reach the program's own description.
    DXGI_SWAP_CHAIN_DESC desc = *pSwapChainDesc;
    SDL_Window* window = platform::sdlWindowFromHandle(desc.OutputWindow);
    if (window == nullptr) {
        platform::reportError("D3D10CreateDeviceAndSwapChain",
                              "OutputWindow is not a live window made by CreateWindowExA");
        return DXGI_ERROR_INVALID_CALL;
    }
    // Runs before the sizes are filled in, so it sees a 0 as the program passed it, and before the
    // device is made, so a refusal has nothing to undo.
    valid = platform::gl::validateSwapChain(desc);
    if (FAILED(valid)) return valid;
    platform::gl::fillClientSize(desc, window);

    platform::gl::Device* device = platform::gl::Device::create(desc.OutputWindow, window);
    if (device == nullptr) return DXGI_ERROR_UNSUPPORTED;

    D3D10_TEXTURE2D_DESC bufferDesc = platform::gl::backBufferDesc(desc);
    ID3D10Texture2D* backBuffer = nullptr;
    // The public call, so the description is checked like a program's texture and exhausted memory
    // comes back as a failure.
    HRESULT result = device->CreateTexture2D(&bufferDesc, nullptr, &backBuffer);
    if (FAILED(result)) {
        // Drops the one reference the device was made with, which unbinds everything and deletes
        // the device once no child holds it.
        device->Release();
        return result;
    }
    *ppSwapChain =
        platform::gl::createSwapChain(device, desc, static_cast<platform::gl::Texture2D*>(backBuffer));
    *ppDevice = device;
    // The device's first reference passes to the program, so there is no AddRef here.
    return S_OK;
}
