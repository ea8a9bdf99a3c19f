// The 2D texture: GL storage with Direct3D's default sampling, or processor memory for a
// staging texture, which Map hands out.
#include "platform/d3d10/texture_2d.h"

#include "platform/d3d10/device.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace platform::gl {

// Builds one of two forms: a staging texture lives in memory_ and keeps name_ at 0, any other has
// a GL name and leaves memory_ empty. format_ is a reference, so the format passed in must outlive
// the texture.
Texture2D::Texture2D(Device* device, const D3D10_TEXTURE2D_DESC& desc, const TextureFormat& format,
                     const D3D10_SUBRESOURCE_DATA* initialData)
    : DeviceChild(device), desc_(desc), format_(format) {
    if (staging()) {
        // One mip, one slice (CreateTexture2D checks): rows of Width pixels, no padding.
        memory_.assign(static_cast<size_t>(rowPitch()) * desc.Height, 0);
        if (initialData) {
            for (UINT row = 0; row < desc.Height; ++row) {
                // The source pitch may exceed rowPitch(): with 3 pixels of 4 bytes and a pitch of
                // 16, 12 bytes are copied from each 16-byte source row and the padding is dropped.
                std::memcpy(memory_.data() + static_cast<size_t>(row) * rowPitch(),
                            static_cast<const std::uint8_t*>(initialData->pSysMem) +
                                static_cast<size_t>(row) * initialData->SysMemPitch,
                            rowPitch());
            }
        }
        return;
    }

    glCreateTextures(GL_TEXTURE_2D, 1, &name_);
    // This storage is immutable, which glTextureView demands of the texture that
    // ShaderResourceView takes its views from.
    glTextureStorage2D(name_, static_cast<GLsizei>(desc.MipLevels), format.internalFormat,
                       static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height));
    // Sampling without a sampler object uses the texture's own parameters: make them the
    // Direct3D 10 default sampler (trilinear, clamp).
    glTextureParameteri(name_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTextureParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTextureParameteri(name_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTextureParameteri(name_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTextureParameterf(name_, GL_TEXTURE_MIN_LOD, -FLT_MAX);
    glTextureParameterf(name_, GL_TEXTURE_MAX_LOD, FLT_MAX);
    if (!initialData) return;

    // One D3D10_SUBRESOURCE_DATA per mip; row 0 of the data is row 0 of the texture.
    for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
        // The caller's array must therefore hold desc.MipLevels entries.
        const D3D10_SUBRESOURCE_DATA& data = initialData[mip];
        // Each mip halves the size, rounded down, but never below 1: a 5 by 2 texture has mips of
        // 5 by 2, 2 by 1 and 1 by 1.
        GLsizei width = static_cast<GLsizei>(std::max(1u, desc.Width >> mip));
        GLsizei height = static_cast<GLsizei>(std::max(1u, desc.Height >> mip));
        if (data.SysMemPitch % format.bytesPerPixel == 0) {
            // GL counts the row length in pixels, Direct3D the pitch in bytes: a pitch of 32 with
            // 4-byte pixels gives a row length of 8.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(data.SysMemPitch / format.bytesPerPixel));
            glTextureSubImage2D(name_, static_cast<GLint>(mip), 0, 0, width, height, format.format,
                                format.type, data.pSysMem);
            // The row length is context state, so it goes back to 0 (rows as long as the upload is
            // wide) before other uploads can pick it up.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else {
            // A pitch that is not a whole number of pixels: row by row.
            for (GLsizei row = 0; row < height; ++row) {
                // Each call uploads a single row, so GL needs no row length and the byte pitch is
                // applied to the pointer here. With a pitch of 14 and 4-byte pixels, row 2 starts
                // at byte 28.
                glTextureSubImage2D(name_, static_cast<GLint>(mip), 0, row, width, 1, format.format,
                                    format.type,
                                    static_cast<const std::uint8_t*>(data.pSysMem) +
                                        static_cast<size_t>(row) * data.SysMemPitch);
            }
        }
    }
}

Texture2D::~Texture2D() {
    if (name_ == 0) return;
    if (device_->prepareForChange()) {
        // GL may hand a deleted name to the next texture, so the device drops what it holds under
        // this name first.
        device_->forgetTexture(name_);
        glDeleteTextures(1, &name_);
    }
}

void STDMETHODCALLTYPE Texture2D::GetType(D3D10_RESOURCE_DIMENSION* rType) {
    if (rType) *rType = D3D10_RESOURCE_DIMENSION_TEXTURE2D;
}

// The result is zeroed before the checks that follow the null test, so a failed call leaves a null
// pData and does not change mapped_. Success hands out memory_ itself, not a copy: writes land in
// the texture directly, and memory_ must not be resized while it is mapped.
HRESULT STDMETHODCALLTYPE Texture2D::Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags,
                                         D3D10_MAPPED_TEXTURE2D* pMappedTex2D) {
    const char* call = "ID3D10Texture2D::Map";
    if (pMappedTex2D == nullptr) {
        reportError(call, "no D3D10_MAPPED_TEXTURE2D");
        return E_INVALIDARG;
    }
    *pMappedTex2D = {};
    if (!staging()) {
        reportError(call, "only D3D10_USAGE_STAGING textures can be mapped here");
        return E_INVALIDARG;
    }
    if (Subresource != 0) {
        reportError(call, "subresource %u does not exist (the texture has one)", Subresource);
        return E_INVALIDARG;
    }
    if ((MapFlags & ~static_cast<UINT>(D3D10_MAP_FLAG_DO_NOT_WAIT)) != 0) {
        reportError(call, "unknown map flags 0x%x", MapFlags);
        return E_INVALIDARG;
    }
    // D3D10_MAP_WRITE_DISCARD and D3D10_MAP_WRITE_NO_OVERWRITE set neither flag and are refused
    // below.
    bool reads = MapType == D3D10_MAP_READ || MapType == D3D10_MAP_READ_WRITE;
    bool writes = MapType == D3D10_MAP_WRITE || MapType == D3D10_MAP_READ_WRITE;
    if (!reads && !writes) {
        reportError(call, "map type %d is not for staging textures", static_cast<int>(MapType));
        return E_INVALIDARG;
    }
    // D3D10_MAP_READ_WRITE sets both flags, so it needs both kinds of CPU access.
    if ((reads && !(desc_.CPUAccessFlags & D3D10_CPU_ACCESS_READ)) ||
        (writes && !(desc_.CPUAccessFlags & D3D10_CPU_ACCESS_WRITE))) {
        reportError(call, "the texture was not created with the CPU access this map type needs");
        return E_INVALIDARG;
    }
    if (mapped_) {
        reportError(call, "the texture is already mapped");
        return E_INVALIDARG;
    }
    // CopyResource into a staging texture reads back at once, so the data is always ready.
    mapped_ = true;
    pMappedTex2D->pData = memory_.data();
    pMappedTex2D->RowPitch = rowPitch();
    return S_OK;
}

void STDMETHODCALLTYPE Texture2D::Unmap(UINT Subresource) {
    // An Unmap of another subresource is reported and leaves the mapping of subresource 0 open.
    if (!mapped_ || Subresource != 0) {
        reportError("ID3D10Texture2D::Unmap", "subresource %u is not mapped", Subresource);
        return;
    }
    mapped_ = false;
}

void STDMETHODCALLTYPE Texture2D::GetDesc(D3D10_TEXTURE2D_DESC* pDesc) {
    if (pDesc) *pDesc = desc_;
}

Texture2D* asTexture2D(ID3D10Resource* resource) { return dynamic_cast<Texture2D*>(resource); }

}  // namespace platform::gl
