// HLSL -> SPIR-V -> GLSL for the effect framework; see fx_compiler.h.
#include "platform/d3dx10/fx_compiler.h"

#include "platform/d3dx10/fx_diagnostics.h"

#include "platform/d3dx10/fx_compiler_process.h"
#include "platform/d3dx10/fx_glslang.h"

#include <spirv_glsl.hpp>

#include <map>
#include <utility>

namespace platform::fx {
namespace {

// Runs glslang's part of a build in the compiler process where one was started, else here. A
// compiler process that is gone makes a diagnostic at `pos` about `what` it was doing.
bool runJob(const GlslangJob& job, const char* what, SourcePos pos, GlslangAnswer& answer,
            std::vector<Diagnostic>& diagnostics) {
    if (!compilerProcessStarted()) {
        answer = runGlslangJob(job);
        return true;
    }
    CompilerStop stop;
    if (runInCompilerProcess(job, answer, stop)) return true;
    const std::string message = stop.onThisJob
        ? "the shader compiler stopped on this effect (" + stop.how + ") while " + what
        : "the shader compiler is not running (it stopped earlier: " + stop.how + ")";
    diagnostics.push_back(Diagnostic{pos, "X3000", message});
    return false;
}

// "#define name definition" lines for the caller's macros.
std::string definesPreamble(const D3D10_SHADER_MACRO* defines) {
    std::string preamble;
    for (const D3D10_SHADER_MACRO* m = defines; m && m->Name; ++m) {
        preamble += std::string("#define ") + m->Name + " " + (m->Definition ? m->Definition : "") + "\n";
    }
    return preamble;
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
    GlslangJob job;
    job.kind = GlslangJob::Kind::preprocess;
    job.text = original;
    job.preamble = definesPreamble(defines);
    GlslangAnswer answer;
    if (!runJob(job, "preprocessing it", SourcePos{1, 1}, answer, diagnostics)) return false;
    if (!answer.ok) {
        appendGlslangLog(answer.log, original, SourcePos{1, 1}, "", diagnostics);
        return false;
    }
    preprocessed = std::move(answer.preprocessed);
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
    GlslangJob job;
    job.vertex = vertex;
    job.entryPoint = entryPoint;
    job.text = effect_.hlsl;
    GlslangAnswer answer;
    const std::string what = "compiling " + entryPoint;
    if (!runJob(job, what.c_str(), pos, answer, diagnostics)) {
        stopped_ = true;
        return false;
    }
    if (answer.entryPointMissing) {
        diagnostics.push_back(entryPointNotFound(pos, entryPoint));
        return false;
    }
    if (!answer.ok) {
        appendGlslangLog(answer.log, original_, pos, entryPoint, diagnostics);
        return false;
    }
    spirv = std::move(answer.spirv);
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
        // Once the compiler has stopped, its one line says why the build failed.
        if (compiler_.stopped()) return -1;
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
