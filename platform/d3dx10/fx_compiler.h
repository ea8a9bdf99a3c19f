// Compiling the plain HLSL of an effect: the preprocessor, and one entry point at a time from
// HLSL to SPIR-V (glslang) to GLSL 450 for separable GL programs (SPIRV-Cross), with the
// reflection the effect needs. No GL call is made here.
//
// Where HLSL/Direct3D and GLSL/GL differ, it is settled here, once:
// - Stages link by semantic, not by order: every varying gets a location from its semantic
//   (semanticLocation), the same in the vertex outputs and the fragment inputs; SV_TargetN is
//   fragment output N; vertex inputs get locations 0..n-1 in declaration order, recorded in the
//   input signature.
// - Textures and samplers are separate in HLSL and combined in GLSL: every (texture, sampler)
//   pair a shader uses becomes one combined sampler with a texture unit of its own, the same unit
//   for the same pair across the whole effect.
// - Constant buffers keep the layout glslang gives them (std140 offsets); each buffer has one
//   uniform-buffer binding for the whole effect (its index in ParsedEffect::cbuffers). HLSL's
//   column_major matrices appear as SPIR-V RowMajor members of the transposed GLSL matrix: the
//   effect stores them from the reflected decoration (see UniformMember).
#pragma once

#include "platform/d3d10/effect_binding.h"
#include "platform/d3dx10/fx_parser.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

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
    std::string name;       // "$Global" or the cbuffer's name
    UINT binding = 0;
    UINT size = 0;          // bytes
    std::vector<UniformMember> members;
};

struct CombinedSampler {
    std::string texture;
    std::string sampler;    // empty when the shader reads the texture without a sampler (Load)
    UINT unit = 0;
};

struct CompiledShader {
    bool vertex = true;
    std::string entryPoint;
    std::string glsl;
    std::vector<UniformBlock> blocks;
    std::vector<CombinedSampler> samplers;
    std::vector<gl::InputSignatureElement> inputs;  // vertex shaders only
};

// Runs glslang's preprocessor over the file: macros expanded, comments and directives gone,
// every line where it was. `defines` may be null.
bool preprocessEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                      std::string& preprocessed, std::vector<Diagnostic>& diagnostics);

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

class ShaderCompiler {
public:
    // `hlsl` is ParsedEffect::hlsl; `original` the file as read (for error columns).
    ShaderCompiler(const ParsedEffect& effect, const std::string& original);

    // Compiles one entry point; `pos` is where the pass names it.
    bool compile(bool vertex, const std::string& entryPoint, SourcePos pos, CompiledShader& out,
                 std::vector<Diagnostic>& diagnostics);

private:
    const ParsedEffect& effect_;
    const std::string& original_;
    SemanticLocations locations_;
    std::map<std::pair<std::string, std::string>, UINT> units_;
};

// Splits "TEXCOORD3" into ("TEXCOORD", 3); no digits give index 0.
void splitSemantic(const std::string& semantic, std::string& name, UINT& index);

}  // namespace platform::fx

namespace platform::fx {

// Everything an effect is made from, before any GL object exists: the parsed constructs, each
// distinct entry point compiled once, and for every pass (technique by technique, in order)
// the indices of its vertex and pixel shader in `shaders` (-1: NULL pixel shader).
struct EffectBuild {
    ParsedEffect parsed;
    std::vector<CompiledShader> shaders;
    struct PassShaders {
        int vertexShader = -1;
        int pixelShader = -1;
    };
    std::vector<std::vector<PassShaders>> passShaders;
};

// Preprocesses, parses and compiles an effect source. False with diagnostics on any error.
bool buildEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                 EffectBuild& build, std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
