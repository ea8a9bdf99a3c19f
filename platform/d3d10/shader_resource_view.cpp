// The shader resource view: the texture itself when it sees every mip, else a GL texture view of
// the mips it sees.
#include "platform/d3d10/shader_resource_view.h"

#include "platform/d3d10/device.h"

namespace platform::gl {

ShaderResourceView::ShaderResourceView(Device* device, Texture2D* texture, UINT mostDetailedMip,
                                       UINT mipLevels)
    : DeviceChild(device), texture_(texture), mostDetailedMip_(mostDetailedMip), mipLevels_(mipLevels) {
    if (mostDetailedMip != 0 || mipLevels != texture->desc().MipLevels) {
        // Part of the mip chain: a GL texture view of just those mips.
        glGenTextures(1, &textureView_);
        glTextureView(textureView_, GL_TEXTURE_2D, texture->name(), texture->format().internalFormat,
                      mostDetailedMip, mipLevels, 0, 1);
    }
}

ShaderResourceView::~ShaderResourceView() {
    if (textureView_ != 0 && device_->prepareForChange()) glDeleteTextures(1, &textureView_);
}

void STDMETHODCALLTYPE ShaderResourceView::GetResource(ID3D10Resource** ppResource) {
    if (ppResource == nullptr) return;
    texture_->AddRef();
    *ppResource = texture_.get();
}

void STDMETHODCALLTYPE ShaderResourceView::GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) {
    if (pDesc == nullptr) return;
    *pDesc = {};
    pDesc->Format = texture_->desc().Format;
    pDesc->ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    pDesc->Texture2D.MostDetailedMip = mostDetailedMip_;
    pDesc->Texture2D.MipLevels = mipLevels_;
}

}  // namespace platform::gl
