// Inside the layer: the shader resource view, the mips of a 2D texture that a pass samples.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include "platform/common/com_ref.h"
#include "platform/d3d10/device_child.h"
#include "platform/d3d10/texture_2d.h"

namespace platform::gl {

class ShaderResourceView final : public DeviceChild<ID3D10ShaderResourceView, IID_ID3D10ShaderResourceView,
                                                    IID_ID3D10View, IID_ID3D10DeviceChild> {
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

}  // namespace platform::gl
