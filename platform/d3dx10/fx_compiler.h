// Compiling the plain HLSL of an effect: the preprocessor, and one entry point at a time from
// HLSL to SPIR-V (glslang, fx_glslang.h, in the compiler process of fx_compiler_process.h
// where one runs) to GLSL 450 for separable GL programs
// (SPIRV-Cross), with the reflection the effect needs (fx_reflection.h). Error texts are made in
// fx_diagnostics.h. No GL call is made here.
//
// Where HLSL/Direct3D and GLSL/GL differ, it is settled by this compiler (its reflection steps),
// once:
// - Stages link by semantic, not by order: every varying gets a location from its semantic
//   (SemanticLocations), the same in the vertex outputs and the fragment inputs; SV_TargetN is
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

#include "platform/d3dx10/fx_parser.h"
#include "platform/d3dx10/fx_reflection.h"

#include <string>
#include <vector>

namespace platform::fx {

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

class ShaderCompiler {
public:
    // `hlsl` is ParsedEffect::hlsl; `original` the file as read (for error columns).
    ShaderCompiler(const ParsedEffect& effect, const std::string& original);

    // Compiles one entry point; `pos` is where the pass names it.
    bool compile(bool vertex, const std::string& entryPoint, SourcePos pos, CompiledShader& out,
                 std::vector<Diagnostic>& diagnostics);

    // Whether the compiler process has stopped during one of this compiler's compiles.
    bool stopped() const { return stopped_; }

private:
    bool compileToSpirv(bool vertex, const std::string& entryPoint, SourcePos pos,
                        std::vector<unsigned int>& spirv, std::vector<Diagnostic>& diagnostics);
    bool translateToGlsl(std::vector<unsigned int> spirv, CompiledShader& out, std::string& problem);

    const ParsedEffect& effect_;
    const std::string& original_;
    SemanticLocations locations_;
    SamplerUnits units_;
    bool stopped_ = false;
};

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
