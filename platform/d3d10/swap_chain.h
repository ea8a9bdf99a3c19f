// Inside the layer: the swap chain, whose Present copies the device's back buffer to the
// window (swap_chain.cpp says how).
#pragma once

#include <dxgi.h>

namespace platform::gl {

class Device;
class Texture2D;

// The swap chain of `desc` (checked, with its size filled in) on the device's output window,
// presenting `backBuffer`, whose reference it takes over. The caller gets the one reference.
IDXGISwapChain* createSwapChain(Device* device, const DXGI_SWAP_CHAIN_DESC& desc, Texture2D* backBuffer);

}  // namespace platform::gl
