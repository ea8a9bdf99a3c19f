// Direct3D 10 enumerations as GL names. An unknown value is reported and maps to the value
// named in its function's comment.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

namespace platform::gl {

// Depth, stencil and sampler comparisons; unknown: GL_ALWAYS.
GLenum glCompare(D3D10_COMPARISON_FUNC func);
// Unknown: GL_ONE.
GLenum glBlendFactor(D3D10_BLEND blend);
// Unknown: GL_FUNC_ADD.
GLenum glBlendOp(D3D10_BLEND_OP op);
// Unknown: GL_KEEP.
GLenum glStencilOp(D3D10_STENCIL_OP op);
// The primitive mode, 0 for UNDEFINED; unknown: 0.
GLenum glTopology(D3D10_PRIMITIVE_TOPOLOGY topology);
// Whether Direct3D cuts the primitives at the all-ones index (strips only).
bool isStrip(GLenum primitiveMode);
// Unknown: GL_CLAMP_TO_EDGE.
GLenum glAddressMode(D3D10_TEXTURE_ADDRESS_MODE mode);

}  // namespace platform::gl
