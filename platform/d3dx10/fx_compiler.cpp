// HLSL -> SPIR-V -> GLSL for the effect framework; see fx_compiler.h.
#include "platform/d3dx10/fx_compiler.h"

// Debian's glslang headers declare the HLSL front end only with ENABLE_HLSL defined.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <sstream>

namespace platform::fx {
namespace {

// The name glslang uses for our one source string in its messages.
constexpr const char* kSourceName = "effect";

const EShMessages kMessages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules);

// glslang's process-wide tables are made once and kept for the life of the process.
void initializeGlslang() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

void setupShader(glslang::TShader& shader, EShLanguage stage, const std::string& text,
                 const char*& textPointer, int& length) {
    textPointer = text.c_str();
    length = static_cast<int>(text.size());
    static const char* const names[] = {kSourceName};
    shader.setStringsWithLengthsAndNames(&textPointer, &length, names, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each stage variable's HLSL semantic as a UserSemantic decoration.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// glslang writes "ERROR: effect:12: 'token' : message" (and summary lines we drop). Turns each
// error into a diagnostic at its line; the column is where the token sits in the original line.
void convertLog(const std::string& log, const std::string& original, SourcePos fallback,
                const std::string& entryPoint, std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> originalLines = lines(original);
    bool any = false;
    for (const std::string& line : lines(log)) {
        const std::string prefix = "ERROR: ";
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = line.substr(prefix.size());
        if (rest.find("compilation errors.") != std::string::npos) continue;
        if (rest.find("No code generated") != std::string::npos) continue;
        Diagnostic d;
        d.pos = fallback;
        d.code = "X3000";
        std::string located = std::string(kSourceName) + ":";
        if (rest.compare(0, located.size(), located) == 0) {
            size_t numberEnd = located.size();
            while (numberEnd < rest.size() && std::isdigit(static_cast<unsigned char>(rest[numberEnd]))) ++numberEnd;
            int lineNumber = std::atoi(rest.substr(located.size(), numberEnd - located.size()).c_str());
            rest = rest.substr(std::min(rest.size(), numberEnd + 1));
            while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            d.pos = {lineNumber, 1};
            // "'token' : message"
            std::string token;
            if (!rest.empty() && rest[0] == '\'') {
                size_t close = rest.find("' : ");
                if (close != std::string::npos) {
                    token = rest.substr(1, close - 1);
                    rest = rest.substr(close + 4);
                }
            }
            if (!token.empty() && lineNumber >= 1 && lineNumber <= static_cast<int>(originalLines.size())) {
                size_t at = originalLines[lineNumber - 1].find(token);
                if (at != std::string::npos) d.pos.column = static_cast<int>(at) + 1;
            }
            while (!rest.empty() && rest.back() == ' ') rest.pop_back();
            // glslang's wording for the error the HLSL compiler calls X3004.
            if (rest == "unknown variable") rest = "undeclared identifier";
            d.message = token.empty() ? rest : rest + " '" + token + "'";
        } else if (rest.find("Entry point not found") != std::string::npos) {
            d.code = "X3501";
            d.message = "'" + entryPoint + "': entrypoint not found";
        } else {
            d.message = rest;
        }
        if (d.message.find("undeclared identifier") != std::string::npos) d.code = "X3004";
        diagnostics.push_back(d);
        any = true;
    }
    if (!any) {
        Diagnostic d{fallback, "X3000", "compilation of '" + entryPoint + "' failed"};
        diagnostics.push_back(d);
    }
}

}  // namespace

void splitSemantic(const std::string& semantic, std::string& name, UINT& index) {
    size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    name = semantic.substr(0, end);
    index = end < semantic.size() ? static_cast<UINT>(std::stoul(semantic.substr(end))) : 0;
}

bool SemanticLocations::locationOf(const std::string& semantic, UINT& location) {
    std::string name;
    UINT index = 0;
    splitSemantic(upper(semantic), name, index);
    struct Range {
        const char* name;
        UINT first;
        UINT count;
    };
    static const Range ranges[] = {{"TEXCOORD", 0, 16}, {"COLOR", 16, 4}, {"NORMAL", 20, 2},
                                   {"POSITION", 22, 2}, {"TANGENT", 24, 2}, {"BINORMAL", 26, 2}};
    for (const Range& r : ranges) {
        if (name == r.name && index < r.count) {
            location = r.first + index;
            return true;
        }
    }
    std::string key = upper(semantic);
    auto found = extra_.find(key);
    if (found == extra_.end()) {
        if (nextExtra_ >= 32) return false;  // GL guarantees 32 varying locations at most
        found = extra_.emplace(key, nextExtra_++).first;
    }
    location = found->second;
    return true;
}

bool preprocessEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                      std::string& preprocessed, std::vector<Diagnostic>& diagnostics) {
    initializeGlslang();
    glslang::TShader shader(EShLangVertex);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, EShLangVertex, original, text, length);
    std::string preamble;
    for (const D3D10_SHADER_MACRO* m = defines; m && m->Name; ++m) {
        preamble += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
    }
    if (!preamble.empty()) shader.setPreamble(preamble.c_str());
    glslang::TShader::ForbidIncluder includer;
    if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages,
                           &preprocessed, includer)) {
        convertLog(shader.getInfoLog(), original, SourcePos{1, 1}, "", diagnostics);
        return false;
    }
    return true;
}

ShaderCompiler::ShaderCompiler(const ParsedEffect& effect, const std::string& original)
    : effect_(effect), original_(original) {}

bool ShaderCompiler::compile(bool vertex, const std::string& entryPoint, SourcePos pos,
                             CompiledShader& out, std::vector<Diagnostic>& diagnostics) {
    initializeGlslang();
    EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, stage, effect_.hlsl, text, length);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, kMessages)) {
        convertLog(shader.getInfoLog(), original_, pos, entryPoint, diagnostics);
        return false;
    }
    // glslang accepts a source without the entry point and makes an empty shader of it.
    if (shader.getIntermediate()->getNumEntryPoints() == 0) {
        diagnostics.push_back(Diagnostic{pos, "X3501", "'" + entryPoint + "': entrypoint not found"});
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(kMessages)) {
        convertLog(program.getInfoLog(), original_, pos, entryPoint, diagnostics);
        return false;
    }
    std::vector<unsigned int> spirv;
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &spvOptions);

    out = CompiledShader{};
    out.vertex = vertex;
    out.entryPoint = entryPoint;
    auto error = [&](const std::string& message) {
        diagnostics.push_back(Diagnostic{pos, "X3000", message});
        return false;
    };
    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        spirv_cross::ShaderResources resources = glsl.get_shader_resources();

        // Constant buffers: one binding per buffer for the whole effect.
        for (const spirv_cross::Resource& ubo : resources.uniform_buffers) {
            std::string name = glsl.get_name(ubo.base_type_id);
            if (name.empty()) name = ubo.name;
            auto found = std::find(effect_.cbuffers.begin(), effect_.cbuffers.end(), name);
            if (found == effect_.cbuffers.end()) {
                return error("constant buffer '" + name + "' of '" + entryPoint + "' is not supported");
            }
            UniformBlock block;
            block.name = name;
            block.binding = static_cast<UINT>(found - effect_.cbuffers.begin());
            const spirv_cross::SPIRType& type = glsl.get_type(ubo.base_type_id);
            block.size = static_cast<UINT>(glsl.get_declared_struct_size(type));
            for (uint32_t i = 0; i < type.member_types.size(); ++i) {
                UniformMember member;
                member.name = glsl.get_member_name(ubo.base_type_id, i);
                member.offset = glsl.type_struct_member_offset(type, i);
                const spirv_cross::SPIRType& memberType = glsl.get_type(type.member_types[i]);
                if (!memberType.array.empty()) {
                    return error("array member '" + member.name + "' of a constant buffer is not supported");
                }
                if (memberType.columns > 1) {
                    member.matrixStride = glsl.type_struct_member_matrix_stride(type, i);
                    member.spirvRowMajor =
                        glsl.has_member_decoration(ubo.base_type_id, i, spv::DecorationRowMajor);
                }
                block.members.push_back(member);
            }
            glsl.set_decoration(ubo.id, spv::DecorationBinding, block.binding);
            glsl.unset_decoration(ubo.id, spv::DecorationDescriptorSet);
            out.blocks.push_back(block);
        }

        // Textures and samplers become combined samplers, one texture unit per pair.
        uint32_t dummySampler = glsl.build_dummy_sampler_for_combined_images();
        glsl.build_combined_image_samplers();
        for (const spirv_cross::CombinedImageSampler& combined : glsl.get_combined_image_samplers()) {
            CombinedSampler entry;
            entry.texture = glsl.get_name(combined.image_id);
            if (combined.sampler_id != dummySampler) entry.sampler = glsl.get_name(combined.sampler_id);
            auto key = std::make_pair(entry.texture, entry.sampler);
            auto unit = units_.find(key);
            if (unit == units_.end()) {
                UINT next = static_cast<UINT>(units_.size());
                if (next >= 16) return error("more than 16 texture/sampler pairs are not supported");
                unit = units_.emplace(key, next).first;
            }
            entry.unit = unit->second;
            glsl.set_decoration(combined.combined_id, spv::DecorationBinding, entry.unit);
            out.samplers.push_back(entry);
        }

        // Stage inputs and outputs, located by semantic.
        auto semanticOf = [&](const spirv_cross::Resource& r) {
            return glsl.get_decoration_string(r.id, spv::DecorationHlslSemanticGOOGLE);
        };
        auto locateVarying = [&](const spirv_cross::Resource& r) {
            std::string semantic = semanticOf(r);
            UINT location = 0;
            if (semantic.empty() || !locations_.locationOf(semantic, location)) {
                return error("no varying location for '" + r.name + "' (semantic '" + semantic + "')");
            }
            glsl.set_decoration(r.id, spv::DecorationLocation, location);
            return true;
        };
        if (vertex) {
            std::vector<spirv_cross::Resource> inputs(resources.stage_inputs.begin(),
                                                      resources.stage_inputs.end());
            std::stable_sort(inputs.begin(), inputs.end(), [&](const auto& a, const auto& b) {
                return glsl.get_decoration(a.id, spv::DecorationLocation) <
                       glsl.get_decoration(b.id, spv::DecorationLocation);
            });
            for (size_t i = 0; i < inputs.size(); ++i) {
                const spirv_cross::SPIRType& type = glsl.get_type(inputs[i].type_id);
                gl::InputSignatureElement element{};
                std::string name;
                splitSemantic(semanticOf(inputs[i]), name, element.semanticIndex);
                if (name.empty() || name.size() >= sizeof(element.semanticName) || type.columns != 1 ||
                    !type.array.empty()) {
                    return error("vertex input '" + inputs[i].name + "' of '" + entryPoint +
                                 "' is not supported");
                }
                std::strcpy(element.semanticName, name.c_str());
                element.componentCount = type.vecsize;
                switch (type.basetype) {
                case spirv_cross::SPIRType::Float: element.componentType = D3D10_REGISTER_COMPONENT_FLOAT32; break;
                case spirv_cross::SPIRType::Int: element.componentType = D3D10_REGISTER_COMPONENT_SINT32; break;
                case spirv_cross::SPIRType::UInt: element.componentType = D3D10_REGISTER_COMPONENT_UINT32; break;
                default: return error("vertex input '" + inputs[i].name + "' has an unsupported type");
                }
                element.location = static_cast<UINT>(i);
                glsl.set_decoration(inputs[i].id, spv::DecorationLocation, element.location);
                out.inputs.push_back(element);
            }
            for (const spirv_cross::Resource& r : resources.stage_outputs) {
                if (!locateVarying(r)) return false;
            }
        } else {
            for (const spirv_cross::Resource& r : resources.stage_inputs) {
                if (!locateVarying(r)) return false;
            }
            for (const spirv_cross::Resource& r : resources.stage_outputs) {
                std::string name;
                UINT index = 0;
                splitSemantic(upper(semanticOf(r)), name, index);
                if (name != "SV_TARGET" || index > 7) {
                    return error("pixel shader output '" + r.name + "' of '" + entryPoint + "' is not supported");
                }
                glsl.set_decoration(r.id, spv::DecorationLocation, index);
            }
        }

        spirv_cross::CompilerGLSL::Options options;
        options.version = 450;
        options.es = false;
        options.separate_shader_objects = true;
        // Clip space stays Direct3D's: the device sets glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE).
        options.vertex.fixup_clipspace = false;
        options.vertex.flip_vert_y = false;
        glsl.set_common_options(options);
        out.glsl = glsl.compile();
    } catch (const spirv_cross::CompilerError& e) {
        return error(std::string("cannot translate '") + entryPoint + "' to GLSL: " + e.what());
    }
    return true;
}

}  // namespace platform::fx

namespace platform::fx {

bool buildEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                 EffectBuild& build, std::vector<Diagnostic>& diagnostics) {
    std::string preprocessed;
    if (!preprocessEffect(original, defines, preprocessed, diagnostics)) return false;
    if (!parseEffect(preprocessed, original, build.parsed, diagnostics)) return false;

    ShaderCompiler compiler(build.parsed, original);
    std::map<std::pair<bool, std::string>, int> compiled;
    bool ok = true;
    // Each distinct entry point once; every failing one reports its errors.
    auto shaderIndex = [&](bool vertex, const ShaderBinding& binding) {
        auto key = std::make_pair(vertex, binding.entryPoint);
        auto found = compiled.find(key);
        if (found != compiled.end()) return found->second;
        CompiledShader shader;
        int index = -1;
        if (compiler.compile(vertex, binding.entryPoint, binding.pos, shader, diagnostics)) {
            index = static_cast<int>(build.shaders.size());
            build.shaders.push_back(std::move(shader));
        } else {
            ok = false;
        }
        compiled.emplace(key, index);
        return index;
    };
    for (const TechniqueDecl& technique : build.parsed.techniques) {
        build.passShaders.emplace_back();
        for (const PassDecl& pass : technique.passes) {
            EffectBuild::PassShaders shaders;
            if (!pass.vertexShader.set || pass.vertexShader.entryPoint.empty()) {
                diagnostics.push_back(Diagnostic{pass.pos, "X3000",
                    "pass '" + pass.name + "' sets no vertex shader (SetVertexShader(CompileShader(vs_4_0, ...)) is required)"});
                ok = false;
            } else {
                shaders.vertexShader = shaderIndex(true, pass.vertexShader);
            }
            if (!pass.pixelShader.set) {
                diagnostics.push_back(Diagnostic{pass.pos, "X3000",
                    "pass '" + pass.name + "' does not call SetPixelShader (passes that keep the previous shader are not supported)"});
                ok = false;
            } else if (!pass.pixelShader.entryPoint.empty()) {
                shaders.pixelShader = shaderIndex(false, pass.pixelShader);
            }
            build.passShaders.back().push_back(shaders);
        }
    }
    // Every entry point is compiled from the whole file, so one error can come from several.
    std::vector<Diagnostic> unique;
    for (const Diagnostic& d : diagnostics) {
        bool seen = false;
        for (const Diagnostic& u : unique) {
            seen = seen || (u.pos.line == d.pos.line && u.pos.column == d.pos.column && u.message == d.message);
        }
        if (!seen) unique.push_back(d);
    }
    diagnostics.swap(unique);
    return ok;
}

}  // namespace platform::fx
