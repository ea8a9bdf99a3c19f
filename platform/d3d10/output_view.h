// Inside the layer: the output views, render-target and depth-stencil, one mip of a 2D texture
// that draws and clears write. Both are one template that differs only in the interface and the
// GL attachment point.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include "platform/common/com_ref.h"
#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture_2d.h"

namespace platform::gl {

// A framebuffer with only the given mip of a texture attached, at the given attachment point.
GLuint makeAttachmentFramebuffer(GLenum attachment, GLuint texture, UINT mip);

// A render-target or depth-stencil view: one mip of a 2D texture that draws and clears write.
template <class Iface, const IID& Iid, class Desc, auto Dimension, GLenum Attachment>
class OutputView : public DeviceChild<Iface, Iid, IID_ID3D10View, IID_ID3D10DeviceChild> {
public:
    OutputView(Device* device, Texture2D* texture, UINT mip)
        : DeviceChild<Iface, Iid, IID_ID3D10View, IID_ID3D10DeviceChild>(device), texture_(texture),
          mip_(mip) {}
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
    : public OutputView<ID3D10RenderTargetView, IID_ID3D10RenderTargetView, D3D10_RENDER_TARGET_VIEW_DESC,
                        D3D10_RTV_DIMENSION_TEXTURE2D, GL_COLOR_ATTACHMENT0> {
public:
    using OutputView::OutputView;
};

class DepthStencilView final
    : public OutputView<ID3D10DepthStencilView, IID_ID3D10DepthStencilView, D3D10_DEPTH_STENCIL_VIEW_DESC,
                        D3D10_DSV_DIMENSION_TEXTURE2D, GL_DEPTH_ATTACHMENT> {
public:
    using OutputView::OutputView;
};

}  // namespace platform::gl
