// DXGI formats as GL sees them: texture storage and pixel transfer, vertex attributes, index
// types. One table per use; a format missing from a table is not supported for that use.
#pragma once

#include <dxgi.h>
#include <epoxy/gl.h>

namespace platform::gl {

struct TextureFormat {
    DXGI_FORMAT dxgi;
    GLenum internalFormat;  // for glTextureStorage2D
    GLenum format;          // pixel transfer format and type, in the D3D memory layout
    GLenum type;
    UINT bytesPerPixel;
    bool depth;  // a depth format: only a depth-stencil view can write it
};

struct VertexFormat {
    DXGI_FORMAT dxgi;
    GLint components;
    GLenum type;
    GLboolean normalized;
    bool integer;        // reaches the shader as int/uint (glVertexArrayAttribIFormat)
    UINT componentType;  // D3D10_REGISTER_COMPONENT_TYPE the shader sees: 1 uint, 2 sint, 3 float
};

// Null when the format cannot be a texture.
const TextureFormat* textureFormat(DXGI_FORMAT format);
// Null when the format cannot be a vertex attribute.
const VertexFormat* vertexFormat(DXGI_FORMAT format);
// Size in bytes of one attribute of a vertex format.
UINT vertexFormatSize(const VertexFormat& format);
// The documented name without the DXGI_FORMAT_ prefix, or the number, for messages.
const char* formatName(DXGI_FORMAT format);

}  // namespace platform::gl
