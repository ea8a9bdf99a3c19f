// The names the effect file's state blocks give their values (SrcBlend = SRC_ALPHA, CullMode =
// NONE, Filter = MIN_MAG_MIP_LINEAR...), with the Direct3D 10 value of each.
#pragma once

#include <d3d10.h>

namespace platform::fx {

// One name and its value; each table ends with a null name.
struct EnumName {
    const char* name;
    int value;
};

extern const EnumName kBlendNames[];
extern const EnumName kBlendOpNames[];
extern const EnumName kComparisonNames[];
extern const EnumName kDepthWriteMaskNames[];
extern const EnumName kStencilOpNames[];
extern const EnumName kFillNames[];
extern const EnumName kCullNames[];
extern const EnumName kFilterNames[];
extern const EnumName kAddressNames[];

}  // namespace platform::fx
