// Reading a texture back the Direct3D way: CopyResource into a staging copy, then Map.
#pragma once

#include <d3d10.h>

#include <cstring>
#include <vector>

#include "tests/support/half_float.h"

namespace testsupport {

struct Rgba {
    float r, g, b, a;
};

// Every texel of `texture` (row 0 first) as floats: DXGI_FORMAT_R16G16B16A16_FLOAT and
// R8G8B8A8_UNORM as they are, R32_FLOAT and D32_FLOAT in r (g, b, a zero). Empty when the
// staging copy cannot be made or mapped, or the format is none of these.
inline std::vector<Rgba> readBack(ID3D10Device* device, ID3D10Texture2D* texture) {
    D3D10_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    const DXGI_FORMAT format = desc.Format;
    if (format != DXGI_FORMAT_R16G16B16A16_FLOAT && format != DXGI_FORMAT_R8G8B8A8_UNORM &&
        format != DXGI_FORMAT_R32_FLOAT && format != DXGI_FORMAT_D32_FLOAT) {
        return {};
    }
    desc.Usage = D3D10_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    desc.MiscFlags = 0;
    ID3D10Texture2D* staging = nullptr;
    if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging))) return {};
    device->CopyResource(staging, texture);
    D3D10_MAPPED_TEXTURE2D mapped{};
    if (FAILED(staging->Map(0, D3D10_MAP_READ, 0, &mapped))) {
        staging->Release();
        return {};
    }
    std::vector<Rgba> texels(static_cast<size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
        const unsigned char* row =
            static_cast<const unsigned char*>(mapped.pData) + static_cast<size_t>(y) * mapped.RowPitch;
        for (UINT x = 0; x < desc.Width; ++x) {
            Rgba& out = texels[static_cast<size_t>(y) * desc.Width + x];
            if (format == DXGI_FORMAT_R16G16B16A16_FLOAT) {
                std::uint16_t half[4];
                std::memcpy(half, row + x * 8, 8);
                out = {halfToFloat(half[0]), halfToFloat(half[1]), halfToFloat(half[2]),
                       halfToFloat(half[3])};
            } else if (format == DXGI_FORMAT_R8G8B8A8_UNORM) {
                const unsigned char* p = row + x * 4;
                out = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
            } else {
                out = {0, 0, 0, 0};
                std::memcpy(&out.r, row + x * 4, 4);
            }
        }
    }
    staging->Unmap(0);
    staging->Release();
    return texels;
}

}  // namespace testsupport
