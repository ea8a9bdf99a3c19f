// Inside the layer: buffers, 2D textures, their views and input layouts.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <vector>

#include "platform/common/com_ref.h"
#include "platform/d3d10/device_child.h"
#include "platform/d3d10/formats.h"
#include "platform/d3d10/frame_record.h"
#include "platform/d3d10/validation.h"

namespace platform::gl {

class Buffer final
    : public DeviceChild<ID3D10Buffer, IID_ID3D10Buffer, IID_ID3D10Resource, IID_ID3D10DeviceChild> {
public:
    Buffer(Device* device, const D3D10_BUFFER_DESC& desc, const void* initialData);
    ~Buffer() override;

    void STDMETHODCALLTYPE GetType(D3D10_RESOURCE_DIMENSION* rType) override;
    void STDMETHODCALLTYPE GetDesc(D3D10_BUFFER_DESC* pDesc) override;

    GLuint name() const { return name_; }
    const D3D10_BUFFER_DESC& desc() const { return desc_; }

private:
    D3D10_BUFFER_DESC desc_;
    GLuint name_ = 0;
};

// A GL texture, or for D3D10_USAGE_STAGING a block of processor memory in the Direct3D layout
// (row 0 first, RowPitch bytes per row) that CopyResource fills and Map hands out.
class Texture2D final : public DeviceChild<ID3D10Texture2D, IID_ID3D10Texture2D, IID_ID3D10Resource,
                                           IID_ID3D10DeviceChild> {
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

// A framebuffer with only the given mip of a texture attached, at the given attachment point.
GLuint makeAttachmentFramebuffer(GLenum attachment, GLuint texture, UINT mip);

// A render-target or depth-stencil view: one mip of a 2D texture that draws and clears write.
template <class Iface, const IID& Iid, class Desc, auto Dimension, GLenum Attachment>
class OutputView : public DeviceChild<Iface, Iid, IID_ID3D10View, IID_ID3D10DeviceChild> {
public:
    OutputView(Device* device, Texture2D* texture, UINT mip)
        : DeviceChild<Iface, Iid, IID_ID3D10View, IID_ID3D10DeviceChild>(device),
          texture_(texture), mip_(mip) {}
    ~OutputView() override {
        if (clearFramebuffer_ != 0 && this->device_->prepareForChange()) {
            glDeleteFramebuffers(1, &clearFramebuffer_);
        }
    }
    void STDMETHODCALLTYPE GetResource(ID3D10Resource** ppResource) override {
        if (ppResource == nullptr) return;
        texture_->AddRef();
        *ppResource = texture_.get();
    }
    void STDMETHODCALLTYPE GetDesc(Desc* pDesc) override {
        if (pDesc == nullptr) return;
        *pDesc = {};
        pDesc->Format = texture_->desc().Format;
        pDesc->ViewDimension = Dimension;
        pDesc->Texture2D.MipSlice = mip_;
    }

    Texture2D* texture() const { return texture_.get(); }
    UINT mip() const { return mip_; }
    // A framebuffer with only this view attached, for clears.
    GLuint clearFramebuffer() {
        if (clearFramebuffer_ == 0) {
            clearFramebuffer_ = makeAttachmentFramebuffer(Attachment, texture_->name(), mip_);
        }
        return clearFramebuffer_;
    }

private:
    ComRef<Texture2D> texture_;
    UINT mip_;
    GLuint clearFramebuffer_ = 0;
};

class RenderTargetView final
    : public OutputView<ID3D10RenderTargetView, IID_ID3D10RenderTargetView,
                        D3D10_RENDER_TARGET_VIEW_DESC, D3D10_RTV_DIMENSION_TEXTURE2D,
                        GL_COLOR_ATTACHMENT0> {
public:
    using OutputView::OutputView;
};

class DepthStencilView final
    : public OutputView<ID3D10DepthStencilView, IID_ID3D10DepthStencilView,
                        D3D10_DEPTH_STENCIL_VIEW_DESC, D3D10_DSV_DIMENSION_TEXTURE2D,
                        GL_DEPTH_ATTACHMENT> {
public:
    using OutputView::OutputView;
};

class ShaderResourceView final
    : public DeviceChild<ID3D10ShaderResourceView, IID_ID3D10ShaderResourceView, IID_ID3D10View,
                         IID_ID3D10DeviceChild> {
public:
    // mostDetailedMip and mipLevels select the mips; a part of the chain gets a GL texture view.
    ShaderResourceView(Device* device, Texture2D* texture, UINT mostDetailedMip, UINT mipLevels);
    ~ShaderResourceView() override;
    void STDMETHODCALLTYPE GetResource(ID3D10Resource** ppResource) override;
    void STDMETHODCALLTYPE GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) override;

    Texture2D* texture() const { return texture_.get(); }
    GLuint name() const { return textureView_ ? textureView_ : texture_->name(); }

private:
    ComRef<Texture2D> texture_;
    UINT mostDetailedMip_;
    UINT mipLevels_;
    GLuint textureView_ = 0;
};

// A vertex array object with the attribute formats of the layout, at the locations the pass's
// input signature names. Vertex buffers are attached at draw time.
class InputLayout final
    : public DeviceChild<ID3D10InputLayout, IID_ID3D10InputLayout, IID_ID3D10DeviceChild> {
public:
    InputLayout(Device* device, const std::vector<VertexAttribute>& attributes);
    ~InputLayout() override;

    GLuint vertexArray() const { return vertexArray_; }
    // Input slots the attributes read from, one bit per slot.
    UINT slotMask() const { return slotMask_; }

private:
    GLuint vertexArray_ = 0;
    UINT slotMask_ = 0;
};

// Layer objects behind interface pointers (all made by this layer); null stays null.
Texture2D* asTexture2D(ID3D10Resource* resource);
Buffer* asBuffer(ID3D10Resource* resource);

}  // namespace platform::gl
