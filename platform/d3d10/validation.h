// The argument checks of the device's Create* calls, CopyResource and
// D3D10CreateDeviceAndSwapChain: plain C++ on the descriptions, no GL and no device. Each
// check says why it refuses on stderr (prefixed with the call) and returns E_INVALIDARG (or
// the result Direct3D gives for that refusal); S_OK when the arguments are fine.
#pragma once

#include <d3d10.h>

#include <vector>

#include "platform/d3d10/formats.h"

namespace platform::gl {

HRESULT validateBuffer(const D3D10_BUFFER_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData);

// `completed` is the description with MipLevels 0 replaced by the full chain; `format` is the
// texture format.
HRESULT validateTexture2D(const D3D10_TEXTURE2D_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData,
                          D3D10_TEXTURE2D_DESC& completed, const TextureFormat*& format);

// `texture` is the description of the viewed resource, null when it is not a 2D texture.
HRESULT validateRenderTargetView(const D3D10_TEXTURE2D_DESC* texture,
                                 const D3D10_RENDER_TARGET_VIEW_DESC* desc, UINT& mip);
HRESULT validateDepthStencilView(const D3D10_TEXTURE2D_DESC* texture,
                                 const D3D10_DEPTH_STENCIL_VIEW_DESC* desc, UINT& mip);
HRESULT validateShaderResourceView(const D3D10_TEXTURE2D_DESC* texture,
                                   const D3D10_SHADER_RESOURCE_VIEW_DESC* desc, UINT& firstMip,
                                   UINT& mipCount);

// One vertex attribute of an input layout, ready for GL.
struct VertexAttribute {
    UINT location;  // from the pass's input signature
    UINT slot;
    const VertexFormat* format;
    UINT offset;
    UINT instanceStepRate;  // 0 for per-vertex data
};
// The layout's elements against the pass's input signature (effect_binding.h): the attributes
// the vertex shader reads.
HRESULT validateInputLayout(const D3D10_INPUT_ELEMENT_DESC* elements, UINT elementCount,
                            const void* signature, SIZE_T signatureLength,
                            std::vector<VertexAttribute>& attributes);

// CopyResource between two textures (the layer's own checks: same size, mips and format,
// a destination that can change, neither mapped).
bool validateTextureCopy(const D3D10_TEXTURE2D_DESC& dst, bool dstMapped, const D3D10_TEXTURE2D_DESC& src,
                         bool srcMapped);

// D3D10CreateDeviceAndSwapChain's arguments apart from the window; DXGI's errors as DXGI gives
// them.
HRESULT validateDeviceAndSwapChain(IDXGIAdapter* adapter, D3D10_DRIVER_TYPE driverType, HMODULE software,
                                   UINT flags, UINT sdkVersion, const DXGI_SWAP_CHAIN_DESC* desc,
                                   IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice);
HRESULT validateSwapChain(const DXGI_SWAP_CHAIN_DESC& desc);

}  // namespace platform::gl
