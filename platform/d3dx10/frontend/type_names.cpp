// The variables' type names; see type_names.h.
#include "platform/d3dx10/frontend/type_names.h"

#include <cstring>

namespace platform::fx {

// Sorts type words into numeric types, which are broken down into scalar type, rows and columns,
// and object types the effect parser doesn't support. Numeric names are a base word plus an
// optional size suffix: "float4x3" leaves "4x3" after the base and becomes 4 rows by 3 columns.
// Both functions are case-sensitive and work on the bare name, so modifiers such as row_major must
// be stripped first. When a name isn't numeric the result is false and the output is left
// untouched.
bool parseNumericTypeName(const std::string& name, NumericType& out) {
    if (name == "matrix") {
        out = NumericType{ScalarType::Float, 4, 4, true, false};
        return true;
    }
    if (name == "vector") {
        // A vector is one row of four columns, the same layout the suffix form "float4" produces.
        out = NumericType{ScalarType::Float, 1, 4, false, true};
        return true;
    }
    struct Base {
        const char* name;
        ScalarType type;
    };
    const Base bases[] = {{"float", ScalarType::Float},
                          {"int", ScalarType::Int},
                          {"uint", ScalarType::Uint},
                          {"dword", ScalarType::Uint},
                          {"bool", ScalarType::Bool}};
    for (const Base& base : bases) {
        size_t n = std::strlen(base.name);
        // No base word is a prefix of another ("uint" doesn't start with "int"), so the order of
        // the table doesn't matter. A name shorter than the base compares unequal.
        if (name.compare(0, n, base.name) != 0) continue;
        std::string rest = name.substr(n);
        NumericType t;
        t.type = base.type;
        if (rest.empty()) {
            out = t;
            return true;
        }
        // "float1" is a vector of one column, distinct from the scalar "float"; "float5" fails
        // here and below.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            t.columns = rest[0] - '0';
            t.isVector = true;
            out = t;
            return true;
        }
        // Sizes are single digits from 1 to 4, so the suffix is exactly three characters.
        // "float1x4" is flagged as a matrix although it has as many values as "float4".
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' &&
            rest[2] <= '4') {
            t.rows = rest[0] - '0';
            t.columns = rest[2] - '0';
            t.isMatrix = true;
            out = t;
            return true;
        }
    }
    return false;
}

// Texture2D and SamplerState are left out because the parser handles them; the list is matched on
// the whole word, so "Texture2DArray" is caught without catching "Texture2D".
bool isUnsupportedObjectType(const std::string& name) {
    static const char* const names[] = {"Texture1D",
                                        "Texture1DArray",
                                        "Texture2DArray",
                                        "Texture2DMS",
                                        "Texture2DMSArray",
                                        "Texture3D",
                                        "TextureCube",
                                        "TextureCubeArray",
                                        "Texture",
                                        "texture",
                                        "Buffer",
                                        "sampler",
                                        "sampler1D",
                                        "sampler2D",
                                        "sampler3D",
                                        "samplerCUBE",
                                        "sampler_state",
                                        "SamplerComparisonState",
                                        "VertexShader",
                                        "PixelShader",
                                        "GeometryShader",
                                        "string",
                                        "RenderTargetView",
                                        "DepthStencilView",
                                        "half",
                                        "double",
                                        "min16float",
                                        "RWTexture2D",
                                        "RWBuffer",
                                        "StructuredBuffer",
                                        "ByteAddressBuffer",
                                        "tbuffer",
                                        "technique",
                                        "technique11",
                                        "fxgroup",
                                        "shared",
                                        "pass",
                                        nullptr};
    for (const char* const* n = names; *n; ++n) {
        if (name == *n) return true;
    }
    // Prefix matching covers the sized forms, such as "half4" and "double2x2", without listing
    // each one.
    if (name.compare(0, 4, "half") == 0 || name.compare(0, 6, "double") == 0) return true;
    return false;
}

}  // namespace platform::fx
