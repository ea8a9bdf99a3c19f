// The Direct3D 10 backend's effect build (Windows): the file's text is read by the shared
// parser (frontend/parser.h), and each entry point a pass names is compiled from the parser's plain
// HLSL (effect blocks and variable initializers blanked, lines and columns kept, so that the
// compiler's messages point into the file) with D3DCompile of the system's d3dcompiler_47.dll,
// profiles vs_4_0 / ps_4_0, strict. D3DReflect says where the variables lie in their
// constant buffers and which slots the buffers, textures and samplers take. No device call is
// made here.
#pragma once

#include <d3d10.h>

#include <string>
#include <vector>

#include "platform/d3dx10/core/effect.h"
#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

// A resource a compiled shader reads, at its slot.
struct BoundResource {
    enum class Kind { ConstantBuffer, Texture, Sampler };
    Kind kind = Kind::ConstantBuffer;
    std::string name;  // the parser's name ("$Global" for the file's globals)
    UINT slot = 0;
};

// A constant buffer as a shader reflects it.
struct ReflectedBuffer {
    std::string name;  // the parser's name
    UINT size = 0;
    std::vector<std::pair<std::string, MemberLayout>> members;
};

struct D3dShader {
    bool vertex = true;
    std::string entryPoint;
    std::vector<unsigned char> bytecode;
    std::vector<BoundResource> resources;
    std::vector<ReflectedBuffer> buffers;
};

struct D3dEffectBuild {
    ParsedEffect parsed;
    std::vector<D3dShader> shaders;
    struct PassShaders {
        int vertexShader = -1;
        int pixelShader = -1;  // -1: NULL pixel shader
    };
    std::vector<PassShaders> passShaders;  // technique by technique, pass by pass
};

// The file's text with its comments blanked (line breaks kept), as the parser reads it; strings
// are kept whole. A preprocessor directive is an error: this build has no preprocessor of its own.
bool blankComments(const std::string& original, std::string& source, std::vector<Diagnostic>& diagnostics);

// The compiler's messages, one a line ("file:line:column: Ennnn: text" from Wine's compiler,
// "file(line,column[-column]): error Xnnnn: text" from Windows'), as diagnostics.
void appendCompilerMessages(const std::string& messages, std::vector<Diagnostic>& diagnostics);

// Parses `original` and compiles its passes' entry points (HLSL flags `flags`, strictness always
// on). False with diagnostics on any error.
bool buildD3dEffect(const std::string& original, const char* fileName, UINT flags, D3dEffectBuild& build,
                    std::vector<Diagnostic>& diagnostics);

// The layout the shaders reflect, for EffectCore::createVariables.
EffectLayout reflectedLayout(const std::vector<D3dShader>& shaders);

}  // namespace platform::fx
