// Inside the layer: the input signature of an effect pass on the GL device, as the effect
// framework writes it and CreateInputLayout reads it.
#pragma once

#include <d3d10.h>

namespace platform::gl {

// Input signature of a pass (D3D10_PASS_DESC::pIAInputSignature): a header followed by
// elementCount elements. CreateInputLayout validates a layout against it and takes each
// element's GL attribute location from here.
struct InputSignatureElement {
    char semanticName[32];  // as written in the shader, NUL-terminated
    UINT semanticIndex;
    UINT componentCount;  // 1 to 4
    UINT componentType;   // D3D10_REGISTER_COMPONENT_TYPE: 1 uint32, 2 sint32, 3 float32
    UINT location;        // GL vertex attribute location
};
struct InputSignatureHeader {
    UINT magic;  // kInputSignatureMagic
    UINT elementCount;
};
constexpr UINT kInputSignatureMagic = 0x31475349;  // "ISG1"

}  // namespace platform::gl
