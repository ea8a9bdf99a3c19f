// Compiling the plain HLSL of an effect: the preprocessor, then every entry point the passes
// name, in one job, from HLSL to SPIR-V (glslang) to GLSL 450 for separable GL programs
// (SPIRV-Cross), with the reflection the effect needs (reflection.h); both jobs run in the
// compiler process of compiler_process.h where one runs (glslang.h). Error texts are made
// in frontend/diagnostics.h. No GL call is made here.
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

#include "platform/d3dx10/frontend/parser.h"
#include "platform/d3dx10/gl/reflection.h"

#include <string>
#include <vector>

namespace platform::fx {

// How long a whole effect build (preprocessing and every shader) may take in the compiler
// process; past it the process is killed and the build fails.
constexpr int kEffectBuildSeconds = 10;

// Runs glslang's preprocessor over the file: macros expanded, comments and directives gone,
// every line where it was. `defines` may be null.
bool preprocessEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                      std::string& preprocessed, std::vector<Diagnostic>& diagnostics);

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

// Preprocesses, parses and compiles an effect source, the compiler process's part within
// `seconds`. False with diagnostics on any error.
bool buildEffect(const std::string& original, const D3D10_SHADER_MACRO* defines, EffectBuild& build,
                 std::vector<Diagnostic>& diagnostics, int seconds = kEffectBuildSeconds);

}  // namespace platform::fx
