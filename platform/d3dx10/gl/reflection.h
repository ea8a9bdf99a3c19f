// What one compiled shader needs from the effect, read from its SPIR-V with SPIRV-Cross: the
// layout of its constant buffers, its (texture, sampler) pairs as combined samplers, and the
// locations of its stage inputs and outputs. Each step also sets the binding or location it
// settles on the SPIRV-Cross compiler, so that the GLSL emitted afterwards carries them.
#pragma once

#include "platform/d3d10/input_signature.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace spirv_cross {
class CompilerGLSL;
struct ShaderResources;
}  // namespace spirv_cross

namespace platform::fx {

struct UniformMember {
    std::string name;
    UINT offset = 0;
    UINT matrixStride = 0;  // bytes between the vectors of a matrix
    // SPIR-V RowMajor on glslang's (transposed) matrix: the HLSL matrix is stored column by
    // column, element (r, c) at offset + c * matrixStride + r * 4. Otherwise row by row,
    // element (r, c) at offset + r * matrixStride + c * 4.
    bool spirvRowMajor = false;
};

struct UniformBlock {
    std::string name;  // "$Global" or the cbuffer's name
    UINT binding = 0;
    UINT size = 0;  // bytes
    std::vector<UniformMember> members;
};

struct CombinedSampler {
    std::string texture;
    std::string sampler;  // empty when the shader reads the texture without a sampler (Load)
    UINT unit = 0;
};

// One entry point as GLSL 450 for a separable program, with what the effect needs of it.
struct CompiledShader {
    bool vertex = true;
    std::string entryPoint;
    std::string glsl;
    std::vector<UniformBlock> blocks;
    std::vector<CombinedSampler> samplers;
    std::vector<gl::InputSignatureElement> inputs;  // vertex shaders only
};

// Splits "TEXCOORD3" into ("TEXCOORD", 3); no digits give index 0.
void splitSemantic(const std::string& semantic, std::string& name, UINT& index);

// Location of a varying from its HLSL semantic (upper case, index split off): TEXCOORDn -> n,
// COLORn -> 16 + n, NORMALn -> 20 + n, then POSITIONn, TANGENTn, BINORMALn; other semantics get
// the next free location of the effect, in the order they are first seen.
class SemanticLocations {
public:
    bool locationOf(const std::string& semantic, UINT& location);

private:
    std::map<std::string, UINT> extra_;
    UINT nextExtra_ = 28;
};

// Texture units of the effect: one for each (texture, sampler) pair, the same unit for the same
// pair in every shader, 16 at most.
class SamplerUnits {
public:
    bool unitOf(const std::string& texture, const std::string& sampler, UINT& unit);

private:
    std::map<std::pair<std::string, std::string>, UINT> units_;
};

// The steps below return false with `problem` set to the message of the first thing the effect
// framework does not support. `entryPoint` names the shader in those messages.

// Each constant buffer gets the uniform-buffer binding of its index in `cbuffers` (the effect's
// buffers, "$Global" first); its size and its members' offsets are glslang's std140 layout.
bool reflectUniformBlocks(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                          const std::vector<std::string>& cbuffers, const std::string& entryPoint,
                          std::vector<UniformBlock>& blocks, std::string& problem);

// HLSL's separate textures and samplers become GLSL's combined samplers, each on its unit.
bool combineSamplers(spirv_cross::CompilerGLSL& glsl, SamplerUnits& units,
                     std::vector<CombinedSampler>& samplers, std::string& problem);

// Vertex inputs get locations 0..n-1 in declaration order, recorded as the input signature;
// outputs are located by semantic.
bool locateVertexStage(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                       SemanticLocations& locations, const std::string& entryPoint,
                       std::vector<gl::InputSignatureElement>& inputs, std::string& problem);

// Pixel inputs are located by semantic; SV_TargetN is output N.
bool locatePixelStage(spirv_cross::CompilerGLSL& glsl, const spirv_cross::ShaderResources& resources,
                      SemanticLocations& locations, const std::string& entryPoint, std::string& problem);

// The steps above on one shader's SPIR-V, then its GLSL: `out.vertex` and `out.entryPoint` say
// which shader it is; the rest of `out` is filled in.
bool translateToGlsl(std::vector<unsigned int> spirv, const std::vector<std::string>& cbuffers,
                     SemanticLocations& locations, SamplerUnits& units, CompiledShader& out,
                     std::string& problem);

}  // namespace platform::fx
