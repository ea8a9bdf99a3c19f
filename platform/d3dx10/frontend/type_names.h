// The type names of the effect file's variables: the numeric ones the effect reads (float3,
// int2, float4x4, matrix...) and the object types it does not support.
#pragma once

#include <string>

#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

struct NumericType {
    ScalarType type = ScalarType::Float;
    int rows = 1;
    int columns = 1;
    bool isMatrix = false;
    bool isVector = false;
};

// float, float3, float4x4, int2, uint, bool, half..., matrix, vector. False for anything else.
bool parseNumericTypeName(const std::string& name, NumericType& out);

// Texture1D, sampler, string, half, double and the other types an effect variable may not have.
bool isUnsupportedObjectType(const std::string& name);

}  // namespace platform::fx
