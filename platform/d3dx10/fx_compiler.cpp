// HLSL -> SPIR-V -> GLSL for the effect framework; see fx_compiler.h.
#include "platform/d3dx10/fx_compiler.h"

#include "platform/d3dx10/fx_diagnostics.h"

// Debian's glslang headers declare the HLSL front end only with ENABLE_HLSL defined.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_glsl.hpp>

#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/common/window_work.h"

namespace platform::fx {
namespace {

const EShMessages kMessages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgSpvRules);

// glslang's process-wide tables are made once and kept for the life of the process.
void initializeGlslang() {
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// HLSL for OpenGL 4.5 through SPIR-V 1.0. `textPointer` and `length` must outlive `shader`.
void setupShader(glslang::TShader& shader, EShLanguage stage, const std::string& text,
                 const char*& textPointer, int& length) {
    textPointer = text.c_str();
    length = static_cast<int>(text.size());
    static const char* const names[] = {kGlslangSourceName};
    shader.setStringsWithLengthsAndNames(&textPointer, &length, names, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each stage variable's HLSL semantic as a UserSemantic decoration.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// glslang makes its built-in symbol tables for HLSL, every stage at once, the first time it
// reads a shader of this language and target: about half of the first effect's build. They are
// made on a thread of their own (TablesAhead) from the moment the window exists, while the device
// and the buffers are made; the first compile waits for that thread. The thread reads one tiny
// shader with glslang alone: no GL, no device, nothing of the program's.
class TablesAhead {
public:
    static TablesAhead& get() {
        static TablesAhead ahead;  // made after glslang's statics, so gone before them
        return ahead;
    }

    void start() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) return;
        thread_ = std::thread([] {
            initializeGlslang();
            static const std::string text = "float4 main() : SV_Position { return 0; }\n";
            glslang::TShader shader(EShLangVertex);
            const char* pointer = nullptr;
            int length = 0;
            setupShader(shader, EShLangVertex, text, pointer, length);
            shader.setEntryPoint("main");
            shader.parse(GetDefaultResources(), 100, false, kMessages);
        });
    }

    void finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (thread_.joinable()) thread_.join();
    }

    ~TablesAhead() { finish(); }

private:
    TablesAhead() = default;
    std::mutex mutex_;
    std::thread thread_;
};

[[maybe_unused]] const bool tablesAheadNamed = [] {
    platform::setWindowWork({[] { TablesAhead::get().start(); }, [] { TablesAhead::get().finish(); }});
    return true;
}();

// glslang ready for a compile of the caller's: its process-wide tables made, and the tables
// made ahead, if they were started, finished.
void readyGlslang() {
    TablesAhead::get().finish();
    initializeGlslang();
}

// "#define name definition" lines for the caller's macros.
std::string definesPreamble(const D3D10_SHADER_MACRO* defines) {
    std::string preamble;
    for (const D3D10_SHADER_MACRO* m = defines; m && m->Name; ++m) {
        preamble += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
    }
    return preamble;
}

// glslang accepts an HLSL source without the entry point and makes an empty shader of it; its
// linker only warns ("WARNING: Linking fragment stage: Entry point not found").
bool entryPointMissing(const char* linkLog) {
    return std::strstr(linkLog, "Entry point not found") != nullptr;
}

// Clip space stays Direct3D's: the device sets glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE).
spirv_cross::CompilerGLSL::Options separableGlsl450() {
    spirv_cross::CompilerGLSL::Options options;
    options.version = 450;
    options.es = false;
    options.separate_shader_objects = true;
    options.vertex.fixup_clipspace = false;
    options.vertex.flip_vert_y = false;
    return options;
}

}  // namespace

bool preprocessEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                      std::string& preprocessed, std::vector<Diagnostic>& diagnostics) {
    readyGlslang();
    glslang::TShader shader(EShLangVertex);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, EShLangVertex, original, text, length);
    const std::string preamble = definesPreamble(defines);
    if (!preamble.empty()) shader.setPreamble(preamble.c_str());
    glslang::TShader::ForbidIncluder includer;
    if (!shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages,
                           &preprocessed, includer)) {
        appendGlslangLog(shader.getInfoLog(), original, SourcePos{1, 1}, "", diagnostics);
        return false;
    }
    return appendUnreadableCharacters(preprocessed, original, diagnostics);
}

ShaderCompiler::ShaderCompiler(const ParsedEffect& effect, const std::string& original)
    : effect_(effect), original_(original) {}

bool ShaderCompiler::compile(bool vertex, const std::string& entryPoint, SourcePos pos,
                             CompiledShader& out, std::vector<Diagnostic>& diagnostics) {
    std::vector<unsigned int> spirv;
    if (!compileToSpirv(vertex, entryPoint, pos, spirv, diagnostics)) return false;
    out = CompiledShader{};
    out.vertex = vertex;
    out.entryPoint = entryPoint;
    std::string problem;
    if (!translateToGlsl(std::move(spirv), out, problem)) {
        diagnostics.push_back(Diagnostic{pos, "X3000", problem});
        return false;
    }
    return true;
}

// glslang: parse the entry point from the effect's plain HLSL, link it alone, emit SPIR-V.
bool ShaderCompiler::compileToSpirv(bool vertex, const std::string& entryPoint, SourcePos pos,
                                    std::vector<unsigned int>& spirv,
                                    std::vector<Diagnostic>& diagnostics) {
    readyGlslang();
    const EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, stage, effect_.hlsl, text, length);
    shader.setEntryPoint(entryPoint.c_str());
    shader.setSourceEntryPoint(entryPoint.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, kMessages)) {
        appendGlslangLog(shader.getInfoLog(), original_, pos, entryPoint, diagnostics);
        return false;
    }
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(kMessages)) {
        appendGlslangLog(program.getInfoLog(), original_, pos, entryPoint, diagnostics);
        return false;
    }
    if (entryPointMissing(program.getInfoLog())) {
        diagnostics.push_back(entryPointNotFound(pos, entryPoint));
        return false;
    }
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &spvOptions);
    return true;
}

// SPIRV-Cross: reflect, give every block, sampler and varying the binding or location of the
// effect, and emit GLSL for a separable program.
bool ShaderCompiler::translateToGlsl(std::vector<unsigned int> spirv, CompiledShader& out,
                                     std::string& problem) {
    try {
        spirv_cross::CompilerGLSL glsl(std::move(spirv));
        const spirv_cross::ShaderResources resources = glsl.get_shader_resources();
        if (!reflectUniformBlocks(glsl, resources, effect_.cbuffers, out.entryPoint, out.blocks, problem) ||
            !combineSamplers(glsl, units_, out.samplers, problem)) {
            return false;
        }
        const bool located = out.vertex
            ? locateVertexStage(glsl, resources, locations_, out.entryPoint, out.inputs, problem)
            : locatePixelStage(glsl, resources, locations_, out.entryPoint, problem);
        if (!located) return false;
        glsl.set_common_options(separableGlsl450());
        out.glsl = glsl.compile();
    } catch (const spirv_cross::CompilerError& e) {
        problem = "cannot translate '" + out.entryPoint + "' to GLSL: " + e.what();
        return false;
    }
    return true;
}

}  // namespace platform::fx

namespace platform::fx {
namespace {

// Compiles each distinct entry point once, in the order passes first name them; every failing
// one reports its errors.
class EntryPoints {
public:
    EntryPoints(const ParsedEffect& parsed, const std::string& original, EffectBuild& build,
                std::vector<Diagnostic>& diagnostics)
        : compiler_(parsed, original), build_(build), diagnostics_(diagnostics) {}

    // The index in build.shaders, or -1 when the entry point does not compile.
    int indexOf(bool vertex, const ShaderBinding& binding) {
        auto key = std::make_pair(vertex, binding.entryPoint);
        auto found = compiled_.find(key);
        if (found != compiled_.end()) return found->second;
        CompiledShader shader;
        int index = -1;
        if (compiler_.compile(vertex, binding.entryPoint, binding.pos, shader, diagnostics_)) {
            index = static_cast<int>(build_.shaders.size());
            build_.shaders.push_back(std::move(shader));
        }
        compiled_.emplace(key, index);
        return index;
    }

private:
    ShaderCompiler compiler_;
    EffectBuild& build_;
    std::vector<Diagnostic>& diagnostics_;
    std::map<std::pair<bool, std::string>, int> compiled_;
};

// The shaders of one pass; false when it names none it must or one does not compile.
bool compilePass(const PassDecl& pass, EntryPoints& entryPoints, EffectBuild::PassShaders& shaders,
                 std::vector<Diagnostic>& diagnostics) {
    bool ok = true;
    if (!pass.vertexShader.set || pass.vertexShader.entryPoint.empty()) {
        diagnostics.push_back(Diagnostic{pass.pos, "X3000",
            "pass '" + pass.name + "' sets no vertex shader (SetVertexShader(CompileShader(vs_4_0, ...)) is required)"});
        ok = false;
    } else {
        shaders.vertexShader = entryPoints.indexOf(true, pass.vertexShader);
        ok = shaders.vertexShader >= 0;
    }
    if (!pass.pixelShader.set) {
        diagnostics.push_back(Diagnostic{pass.pos, "X3000",
            "pass '" + pass.name + "' does not call SetPixelShader (passes that keep the previous shader are not supported)"});
        ok = false;
    } else if (!pass.pixelShader.entryPoint.empty()) {
        shaders.pixelShader = entryPoints.indexOf(false, pass.pixelShader);
        ok = ok && shaders.pixelShader >= 0;
    }
    return ok;
}

}  // namespace

bool buildEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                 EffectBuild& build, std::vector<Diagnostic>& diagnostics) {
    std::string preprocessed;
    if (!preprocessEffect(original, defines, preprocessed, diagnostics)) return false;
    if (!parseEffect(preprocessed, original, build.parsed, diagnostics)) return false;

    EntryPoints entryPoints(build.parsed, original, build, diagnostics);
    bool ok = true;
    for (const TechniqueDecl& technique : build.parsed.techniques) {
        build.passShaders.emplace_back();
        for (const PassDecl& pass : technique.passes) {
            EffectBuild::PassShaders shaders;
            ok = compilePass(pass, entryPoints, shaders, diagnostics) && ok;
            build.passShaders.back().push_back(shaders);
        }
    }
    // Every entry point is compiled from the whole file, so one error can come from several.
    dropRepeatedDiagnostics(diagnostics);
    return ok;
}

}  // namespace platform::fx
