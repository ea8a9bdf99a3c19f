// First cut of the device: every entry point links and fails loudly until it is filled in.
#include <d3d10.h>

#include <cstdio>

#include "platform/d3d10/effect_binding.h"

// Reads none of its inputs; it clears the out-pointers, reports to stderr and fails.
HRESULT WINAPI D3D10CreateDeviceAndSwapChain(IDXGIAdapter*, D3D10_DRIVER_TYPE, HMODULE, UINT, UINT,
                                             DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain** ppSwapChain,
                                             ID3D10Device** ppDevice) {
    // Cleared before the failure, so that a caller who looks at the pointers instead of the result
    // finds null and not a stale value.
    if (ppSwapChain) *ppSwapChain = nullptr;
    if (ppDevice) *ppDevice = nullptr;
    std::fprintf(stderr, "D3D10CreateDeviceAndSwapChain: not implemented\n");
    return E_NOTIMPL;
}

// The requested size is ignored and no memory is allocated; the blob pointer comes back null.
HRESULT WINAPI D3D10CreateBlob(SIZE_T, LPD3D10BLOB* ppBuffer) {
    if (ppBuffer) *ppBuffer = nullptr;
    std::fprintf(stderr, "D3D10CreateBlob: not implemented\n");
    return E_NOTIMPL;
}

namespace platform::gl {
// The setters below return nothing, so this line on stderr is the one sign that a call had no
// effect. Their arguments are dropped, and no state is kept.
static void notImplemented(const char* name) { std::fprintf(stderr, "%s: not implemented\n", name); }
void setProgramPipeline(ID3D10Device*, GLuint) { notImplemented("setProgramPipeline"); }
void setUniformBuffer(ID3D10Device*, UINT, GLuint) { notImplemented("setUniformBuffer"); }
void setShaderResource(ID3D10Device*, UINT, ID3D10ShaderResourceView*) { notImplemented("setShaderResource"); }
void setSampler(ID3D10Device*, UINT, GLuint) { notImplemented("setSampler"); }
void setBlendState(ID3D10Device*, const D3D10_BLEND_DESC*, const FLOAT[4], UINT) { notImplemented("setBlendState"); }
void setDepthStencilState(ID3D10Device*, const D3D10_DEPTH_STENCIL_DESC*, UINT) { notImplemented("setDepthStencilState"); }
void setRasterizerState(ID3D10Device*, const D3D10_RASTERIZER_DESC*) { notImplemented("setRasterizerState"); }
}  // namespace platform::gl
