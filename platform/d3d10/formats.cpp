/*
 * Translates DXGI formats for GL by searching constant tables row by row. Textures and vertex
 * attributes have separate tables because a format can serve one use and not the other:
 * R32G32B32_FLOAT is a vertex format here but not a texture format. A failed lookup in either
 * gives null, which callers must test before using the row. The size of an attribute is worked out
 * from its vertex row, while names come from a third table that falls back to the number.
 */
#include "platform/d3d10/formats.h"

#include <cstdio>

namespace platform::gl {
namespace {

// Bytes per pixel must agree with the transfer format and type in the same row: GL_RGBA with
// GL_HALF_FLOAT is 4 components of 2 bytes, hence 8.
const TextureFormat kTextureFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, false},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, false},
    {DXGI_FORMAT_R16G16B16A16_UNORM, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, false},
    {DXGI_FORMAT_R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, 8, false},
    {DXGI_FORMAT_R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
    // Stored as RGBA; the transfer swizzles so memory keeps the B, G, R, A byte order.
    {DXGI_FORMAT_B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, false},
    {DXGI_FORMAT_R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, false},
    {DXGI_FORMAT_R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, false},
    {DXGI_FORMAT_R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, false},
    {DXGI_FORMAT_R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
    {DXGI_FORMAT_D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, true},
};

// The normalized and integer columns decide what the shader receives from the same bytes: a byte
// of 255 arrives as 1.0 from R8G8B8A8_UNORM but as the integer 255 from R8G8B8A8_UINT. The last
// column has to match that choice, so the UNORM row says float.
const VertexFormat kVertexFormats[] = {
    {DXGI_FORMAT_R32G32B32A32_FLOAT, 4, GL_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R32G32B32_FLOAT, 3, GL_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R32G32_FLOAT, 2, GL_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R32_FLOAT, 1, GL_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, 4, GL_HALF_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R16G16_FLOAT, 2, GL_HALF_FLOAT, GL_FALSE, false, 3},
    {DXGI_FORMAT_R8G8B8A8_UNORM, 4, GL_UNSIGNED_BYTE, GL_TRUE, false, 3},
    {DXGI_FORMAT_R32G32B32A32_UINT, 4, GL_UNSIGNED_INT, GL_FALSE, true, 1},
    {DXGI_FORMAT_R32G32B32_UINT, 3, GL_UNSIGNED_INT, GL_FALSE, true, 1},
    {DXGI_FORMAT_R32G32_UINT, 2, GL_UNSIGNED_INT, GL_FALSE, true, 1},
    {DXGI_FORMAT_R32_UINT, 1, GL_UNSIGNED_INT, GL_FALSE, true, 1},
    {DXGI_FORMAT_R32G32B32A32_SINT, 4, GL_INT, GL_FALSE, true, 2},
    {DXGI_FORMAT_R32G32B32_SINT, 3, GL_INT, GL_FALSE, true, 2},
    {DXGI_FORMAT_R32G32_SINT, 2, GL_INT, GL_FALSE, true, 2},
    {DXGI_FORMAT_R32_SINT, 1, GL_INT, GL_FALSE, true, 2},
    {DXGI_FORMAT_R8G8B8A8_UINT, 4, GL_UNSIGNED_BYTE, GL_FALSE, true, 1},
};

struct FormatName {
    DXGI_FORMAT format;
    const char* name;
};
// Covers more than the two tables above, for example D24_UNORM_S8_UINT and R16_UINT, so a format
// without a row there can still be named in a message.
const FormatName kFormatNames[] = {
    {DXGI_FORMAT_UNKNOWN, "UNKNOWN"},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, "R32G32B32A32_FLOAT"},
    {DXGI_FORMAT_R32G32B32A32_UINT, "R32G32B32A32_UINT"},
    {DXGI_FORMAT_R32G32B32A32_SINT, "R32G32B32A32_SINT"},
    {DXGI_FORMAT_R32G32B32_FLOAT, "R32G32B32_FLOAT"},
    {DXGI_FORMAT_R32G32B32_UINT, "R32G32B32_UINT"},
    {DXGI_FORMAT_R32G32B32_SINT, "R32G32B32_SINT"},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, "R16G16B16A16_FLOAT"},
    {DXGI_FORMAT_R16G16B16A16_UNORM, "R16G16B16A16_UNORM"},
    {DXGI_FORMAT_R32G32_FLOAT, "R32G32_FLOAT"},
    {DXGI_FORMAT_R32G32_UINT, "R32G32_UINT"},
    {DXGI_FORMAT_R32G32_SINT, "R32G32_SINT"},
    {DXGI_FORMAT_R8G8B8A8_UNORM, "R8G8B8A8_UNORM"},
    {DXGI_FORMAT_R8G8B8A8_UINT, "R8G8B8A8_UINT"},
    {DXGI_FORMAT_R16G16_FLOAT, "R16G16_FLOAT"},
    {DXGI_FORMAT_D32_FLOAT, "D32_FLOAT"},
    {DXGI_FORMAT_R32_FLOAT, "R32_FLOAT"},
    {DXGI_FORMAT_R32_UINT, "R32_UINT"},
    {DXGI_FORMAT_R32_SINT, "R32_SINT"},
    {DXGI_FORMAT_D24_UNORM_S8_UINT, "D24_UNORM_S8_UINT"},
    {DXGI_FORMAT_R16_FLOAT, "R16_FLOAT"},
    {DXGI_FORMAT_R16_UINT, "R16_UINT"},
    {DXGI_FORMAT_R8_UNORM, "R8_UNORM"},
    {DXGI_FORMAT_B8G8R8A8_UNORM, "B8G8R8A8_UNORM"},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const TextureFormat* textureFormat(DXGI_FORMAT format) {
    for (const TextureFormat& entry : kTextureFormats) {
        if (entry.dxgi == format) return &entry;
    }
    return nullptr;
}

const VertexFormat* vertexFormat(DXGI_FORMAT format) {
    for (const VertexFormat& entry : kVertexFormats) {
        if (entry.dxgi == format) return &entry;
    }
    return nullptr;
}

// Four bytes covers the float, int and unsigned int rows; the two tests handle the narrower types.
// R32G32B32_FLOAT gives 4 * 3 = 12, R16G16_FLOAT 2 * 2 = 4. A new row with another narrow type,
// such as GL_SHORT, needs its own test here.
UINT vertexFormatSize(const VertexFormat& format) {
    UINT componentBytes = 4;
    if (format.type == GL_HALF_FLOAT) componentBytes = 2;
    if (format.type == GL_UNSIGNED_BYTE) componentBytes = 1;
    return componentBytes * static_cast<UINT>(format.components);
}

const char* formatName(DXGI_FORMAT format) {
    for (const FormatName& entry : kFormatNames) {
        if (entry.format == format) return entry.name;
    }
    // The text outlives the call but is overwritten by the next unnamed format on the same thread,
    // so use or copy it before asking again. Sixteen characters are enough for the ten digits of
    // the largest 32-bit value and the terminator.
    static thread_local char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(format));
    return number;
}

}  // namespace platform::gl
