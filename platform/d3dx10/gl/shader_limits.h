// Shader model 4's own limits, held against one entry point as glslang parsed it, before the
// shader is translated and before the driver compiles it: a shader that the real compiler
// refuses for its model is refused here too, at once, and does not cost the driver minutes and
// gigabytes. The limits, from the public documentation of shader model 4:
// - flow control (if, loop, switch) nests at most 64 deep per function: d3d10.h's
//   D3D10_COMMONSHADER_FLOWCONTROL_NESTING_LIMIT, and the loop and switch instructions' pages
//   of the shader model 4 assembly reference ("Flow control blocks can nest up to 64 deep per
//   subroutine and main"; learn.microsoft.com/windows/win32/direct3dhlsl/loop--sm4---asm-);
// - temporary and indexable temporary registers number at most 4096 in all, four 32-bit
//   components each: D3D10_COMMONSHADER_TEMP_REGISTER_COUNT, and the dcl_temps and
//   dcl_indexableTemp pages (learn.microsoft.com/windows/win32/direct3dhlsl/dcl-temps,
//   .../dcl-indexabletemp). Counted here are the registers of the arrays alone (each element
//   takes one register or more), so a shader within the limit is never refused;
// - a constant buffer holds at most 4096 elements of 16 bytes: D3D10_REQ_CONSTANT_BUFFER_ELEMENT_COUNT.
//   Counted here is the least its members can take under HLSL's packing rules (each array
//   element starts a 16-byte element; learn.microsoft.com/windows/win32/direct3dhlsl/
//   dx-graphics-hlsl-packing-rules), so again a shader within the limit is never refused.
#pragma once

#include <string>

namespace glslang {
class TIntermediate;
}

namespace platform::fx {

constexpr int kFlowControlNestingLimit = 64;
constexpr long long kTempRegisterLimit = 4096;
constexpr long long kConstantBufferElementLimit = 4096;

// True when `entryPoint`'s program keeps within the limits; otherwise `problem` is one line
// that says which limit it passes, and by how much.
bool withinShaderModelLimits(const glslang::TIntermediate& program, const std::string& entryPoint,
                             std::string& problem);

}  // namespace platform::fx
