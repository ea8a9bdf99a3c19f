/*
 * Translates Direct3D 10 enumeration values into the GL constants that play the same part, one
 * switch per enumeration. The functions hold no state and need no GL context, so they can be
 * called in any order. The comparison, blend and stencil switches return straight from a matching
 * case; a value that matches none falls out of the switch into a shared helper that reports it and
 * supplies a usable default. Topologies report for themselves, and isStrip then classifies the GL
 * mode that results.
 */
#include "platform/d3d10/gl_enums.h"

#include "platform/common/report.h"

namespace platform::gl {
namespace {

// Returns the fallback so that a caller can report and return in one statement; the text in
// `fallback` must name the same value as `glFallback`, since only the text reaches the report.
GLenum unknown(const char* what, int value, const char* fallback, GLenum glFallback) {
    reportError("ID3D10Device", "unknown %s %d, using %s", what, value, fallback);
    return glFallback;
}

}  // namespace

// Both APIs put the incoming value on the left, so LESS passes when the new depth is below the
// stored one and no operand swap is needed.
GLenum glCompare(D3D10_COMPARISON_FUNC func) {
    switch (func) {
    case D3D10_COMPARISON_NEVER: return GL_NEVER;
    case D3D10_COMPARISON_LESS: return GL_LESS;
    case D3D10_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D10_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D10_COMPARISON_GREATER: return GL_GREATER;
    case D3D10_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D10_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    case D3D10_COMPARISON_ALWAYS: return GL_ALWAYS;
    }
    return unknown("comparison function", func, "ALWAYS", GL_ALWAYS);
}

GLenum glBlendFactor(D3D10_BLEND blend) {
    switch (blend) {
    case D3D10_BLEND_ZERO: return GL_ZERO;
    case D3D10_BLEND_ONE: return GL_ONE;
    case D3D10_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case D3D10_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3D10_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case D3D10_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3D10_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case D3D10_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3D10_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case D3D10_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3D10_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    // Direct3D has one blend factor for colour and alpha; GL's constant colour is it.
    case D3D10_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D10_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    // The SRC1 factors read the pixel shader's second colour output, which is dual-source blending
    // in both APIs.
    case D3D10_BLEND_SRC1_COLOR: return GL_SRC1_COLOR;
    case D3D10_BLEND_INV_SRC1_COLOR: return GL_ONE_MINUS_SRC1_COLOR;
    case D3D10_BLEND_SRC1_ALPHA: return GL_SRC1_ALPHA;
    case D3D10_BLEND_INV_SRC1_ALPHA: return GL_ONE_MINUS_SRC1_ALPHA;
    }
    return unknown("blend factor", blend, "ONE", GL_ONE);
}

GLenum glBlendOp(D3D10_BLEND_OP op) {
    switch (op) {
    case D3D10_BLEND_OP_ADD: return GL_FUNC_ADD;
    // SUBTRACT is source minus destination in both APIs: with weighted terms 0.75 and 0.25 it
    // gives 0.5, while REV_SUBTRACT gives -0.5 before any clamping.
    case D3D10_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D10_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D10_BLEND_OP_MIN: return GL_MIN;
    case D3D10_BLEND_OP_MAX: return GL_MAX;
    }
    return unknown("blend operation", op, "ADD", GL_FUNC_ADD);
}

GLenum glStencilOp(D3D10_STENCIL_OP op) {
    switch (op) {
    case D3D10_STENCIL_OP_KEEP: return GL_KEEP;
    case D3D10_STENCIL_OP_ZERO: return GL_ZERO;
    case D3D10_STENCIL_OP_REPLACE: return GL_REPLACE;
    // The names cross over here: GL's plain INCR and DECR saturate, and its WRAP forms match
    // Direct3D's plain ones. On an 8-bit stencil value of 255, INCR_SAT stays at 255 and INCR goes
    // to 0.
    case D3D10_STENCIL_OP_INCR_SAT: return GL_INCR;
    case D3D10_STENCIL_OP_DECR_SAT: return GL_DECR;
    case D3D10_STENCIL_OP_INVERT: return GL_INVERT;
    case D3D10_STENCIL_OP_INCR: return GL_INCR_WRAP;
    case D3D10_STENCIL_OP_DECR: return GL_DECR_WRAP;
    }
    return unknown("stencil operation", op, "KEEP", GL_KEEP);
}

GLenum glTopology(D3D10_PRIMITIVE_TOPOLOGY topology) {
    switch (topology) {
    // UNDEFINED is a valid enumerator, so it gives 0 without the report that an unlisted value
    // gets below.
    case D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED: return 0;
    case D3D10_PRIMITIVE_TOPOLOGY_POINTLIST: return GL_POINTS;
    case D3D10_PRIMITIVE_TOPOLOGY_LINELIST: return GL_LINES;
    case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP: return GL_LINE_STRIP;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST: return GL_TRIANGLES;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ: return GL_LINES_ADJACENCY;
    case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: return GL_LINE_STRIP_ADJACENCY;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ: return GL_TRIANGLES_ADJACENCY;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ: return GL_TRIANGLE_STRIP_ADJACENCY;
    }
    reportError("ID3D10Device::IASetPrimitiveTopology", "unknown topology %d", static_cast<int>(topology));
    return 0;
}

// Takes the GL mode, not the Direct3D topology. GL's primitive restart would cut lists too, so a
// caller needs this test to limit it to strips.
bool isStrip(GLenum primitiveMode) {
    return primitiveMode == GL_LINE_STRIP || primitiveMode == GL_TRIANGLE_STRIP ||
           primitiveMode == GL_LINE_STRIP_ADJACENCY || primitiveMode == GL_TRIANGLE_STRIP_ADJACENCY;
}

GLenum glAddressMode(D3D10_TEXTURE_ADDRESS_MODE mode) {
    switch (mode) {
    case D3D10_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
    case D3D10_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D10_TEXTURE_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3D10_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    // Mirrors once about 0 and then clamps: a coordinate of -0.25 samples at 0.25, and 1.5 samples
    // the edge at 1.
    case D3D10_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    }
    return GL_CLAMP_TO_EDGE;
}

}  // namespace platform::gl
