// Reading the effect constructs of an fx_4_0 source: global variables with their initial values,
// Texture2D and SamplerState objects, blend, depth-stencil and rasterizer state blocks, and
// technique10/pass blocks. Everything the parser reads is cut out of the source (blanked with
// spaces, line breaks kept, so line numbers stay those of the file) and the remaining plain HLSL
// is what the shader compiler sees.
//
// Supported (anything else at file scope that is an effect construct is an error naming it):
//   [uniform|const|extern] [row_major|column_major] T name [: semantic] [<annotations>] [= init];
//       T: float, int, uint, bool as scalar, vectorN or matrixRxC, plus matrix and vector;
//       init: literals, constructors of literals, or { literal, ... }
//   cbuffer name [: register(bN)] { declarations as above };
//   Texture2D[<type>] name [: register(tN)];
//   SamplerState name [{ Filter, AddressU/V/W, MipLODBias, MaxAnisotropy, ComparisonFunc,
//                        BorderColor, MinLOD, MaxLOD }];
//   BlendState / DepthStencilState / RasterizerState name { member[i] = value; ... };
//   technique10 name [<annotations>] { pass name [<annotations>] {
//       SetVertexShader(CompileShader(vs_4_0, entry()) | NULL);
//       SetGeometryShader(NULL);
//       SetPixelShader(CompileShader(ps_4_0, entry()) | NULL);
//       SetBlendState(state | NULL, float4(...), mask);
//       SetDepthStencilState(state | NULL, ref);
//       SetRasterizerState(state | NULL); } }
//   static declarations, structs, typedefs and functions pass through untouched.
#pragma once

#include <d3d10.h>

#include "platform/d3d10/default_states.h"

#include <string>
#include <vector>

namespace platform::fx {

// A place in the source, 1-based.
struct SourcePos {
    int line = 0;
    int column = 0;
};

// One diagnostic, positioned in the original file.
struct Diagnostic {
    SourcePos pos;
    std::string code;  // "X3000" and the like
    std::string message;
};

enum class ScalarType { Float, Int, Uint, Bool };
enum class MatrixPacking { Default, RowMajor, ColumnMajor };

struct NumericVariable {
    std::string name;
    std::string cbuffer;  // "$Global" for file-scope globals
    ScalarType type = ScalarType::Float;
    int rows = 1;     // 1 for scalars and vectors
    int columns = 1;  // vector size, or matrix columns
    bool isMatrix = false;
    bool isVector = false;
    MatrixPacking packing = MatrixPacking::Default;
    std::vector<double> initialValue;  // empty, or rows x columns values in row order
    SourcePos pos;
};

struct TextureVariable {
    std::string name;
    SourcePos pos;
};

struct SamplerObject {
    std::string name;
    D3D10_SAMPLER_DESC desc;
};
struct BlendObject {
    std::string name;
    D3D10_BLEND_DESC desc;
};
struct DepthStencilObject {
    std::string name;
    D3D10_DEPTH_STENCIL_DESC desc;
};
struct RasterizerObject {
    std::string name;
    D3D10_RASTERIZER_DESC desc;
};

// What a pass sets for one shader stage.
struct ShaderBinding {
    bool set = false;        // the pass calls Set...Shader
    std::string profile;     // empty for NULL
    std::string entryPoint;  // empty for NULL
    SourcePos pos;           // of the entry point name
};

// A state a pass sets; an empty name is NULL (the default state).
struct StateBinding {
    bool set = false;
    std::string name;
};

struct PassDecl {
    std::string name;
    ShaderBinding vertexShader;
    ShaderBinding pixelShader;
    StateBinding blend;
    float blendFactor[4] = {0, 0, 0, 0};
    UINT sampleMask = 0xffffffff;
    StateBinding depthStencil;
    UINT stencilRef = 0;
    StateBinding rasterizer;
    SourcePos pos;
};

struct TechniqueDecl {
    std::string name;
    std::vector<PassDecl> passes;
};

// A function defined at file scope (one with a body), as a range of ParsedEffect::hlsl: from
// its attributes or its first modifier to its closing brace.
struct FunctionDef {
    std::string name;
    size_t begin = 0;
    size_t end = 0;
    std::vector<int> callees;  // the functions (indices) whose name its text holds
};

struct ParsedEffect {
    std::vector<std::string> cbuffers;  // "$Global" first, then named blocks in file order
    std::vector<NumericVariable> numerics;
    std::vector<TextureVariable> textures;
    std::vector<SamplerObject> samplers;
    std::vector<BlendObject> blends;
    std::vector<DepthStencilObject> depthStencils;
    std::vector<RasterizerObject> rasterizers;
    std::vector<TechniqueDecl> techniques;
    std::string hlsl;                    // the source with every construct above cut out
    std::vector<FunctionDef> functions;  // in file order
    // The functions named in the HLSL outside every function (a static initializer, a struct):
    // every shader may need them.
    std::vector<int> globalCallees;
};

// Direct3D 10's default sampler, used for members a block leaves out. The blend, depth-stencil
// and rasterizer defaults are the device's (platform/d3d10/default_states.h).
D3D10_SAMPLER_DESC defaultSamplerDesc();
using platform::gl::defaultBlendDesc;
using platform::gl::defaultDepthStencilDesc;
using platform::gl::defaultRasterizerDesc;

// Parses `source`, the preprocessed text of the file, whose lines are the lines of `original`.
// Returns false with at least one diagnostic on error.
bool parseEffect(const std::string& source, const std::string& original, ParsedEffect& effect,
                 std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
