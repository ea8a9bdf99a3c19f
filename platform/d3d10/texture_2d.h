// Inside the layer: the 2D texture, and what the frame being recorded has done with it.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/d3d10/device_child.h"
#include "platform/d3d10/formats.h"
#include "platform/d3d10/frame_record.h"

namespace platform::gl {

// A GL texture, or for D3D10_USAGE_STAGING a block of processor memory in the Direct3D layout
// (row 0 first, RowPitch bytes per row) that CopyResource fills and Map hands out.
class Texture2D final
    : public DeviceChild<ID3D10Texture2D, IID_ID3D10Texture2D, IID_ID3D10Resource, IID_ID3D10DeviceChild> {
public:
    Texture2D(Device* device, const D3D10_TEXTURE2D_DESC& desc, const TextureFormat& format,
              const D3D10_SUBRESOURCE_DATA* initialData);
    ~Texture2D() override;

    void STDMETHODCALLTYPE GetType(D3D10_RESOURCE_DIMENSION* rType) override;
    HRESULT STDMETHODCALLTYPE Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags,
                                  D3D10_MAPPED_TEXTURE2D* pMappedTex2D) override;
    void STDMETHODCALLTYPE Unmap(UINT Subresource) override;
    void STDMETHODCALLTYPE GetDesc(D3D10_TEXTURE2D_DESC* pDesc) override;

    GLuint name() const { return name_; }
    const D3D10_TEXTURE2D_DESC& desc() const { return desc_; }
    const TextureFormat& format() const { return format_; }
    bool staging() const { return desc_.Usage == D3D10_USAGE_STAGING; }
    bool mapped() const { return mapped_; }
    UINT rowPitch() const { return desc_.Width * format_.bytesPerPixel; }
    std::vector<std::uint8_t>& memory() { return memory_; }
    // One mip and one slice: a clear of its view overwrites all of it.
    bool single() const { return desc_.MipLevels == 1 && desc_.ArraySize == 1; }
    // What frame `frame` has done with the texture so far (the device's record).
    FrameUse frameUse(std::uint64_t frame) const { return useFrame_ == frame ? use_ : FrameUse::kNone; }
    void setFrameUse(std::uint64_t frame, FrameUse use) {
        useFrame_ = frame;
        use_ = use;
    }

private:
    D3D10_TEXTURE2D_DESC desc_;
    const TextureFormat& format_;
    GLuint name_ = 0;
    std::uint64_t useFrame_ = 0;
    FrameUse use_ = FrameUse::kNone;
    std::vector<std::uint8_t> memory_;
    bool mapped_ = false;
};

// The layer's texture behind a resource pointer (all made by this layer); null stays null, and
// so does a resource that is not a 2D texture.
Texture2D* asTexture2D(ID3D10Resource* resource);

}  // namespace platform::gl
