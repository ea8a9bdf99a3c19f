// HLSL -> SPIR-V -> GLSL for the effect framework; see compiler.h.
#include "platform/d3dx10/gl/compiler.h"

#include "platform/d3dx10/frontend/diagnostics.h"

#include "platform/d3dx10/gl/compiler_process.h"
#include "platform/d3dx10/gl/glslang.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace platform::fx {
namespace {

using Clock = std::chrono::steady_clock;

// Where a compiler job is at the moment it stops: where to point, and what it was doing.
struct JobPlace {
    SourcePos pos;
    std::string what;  // "preprocessing it", "compiling CompositePS"
};

// Runs a job in the compiler process where one was started, else here. A compiler process that
// is gone or late makes one diagnostic at the place of `places` it had reached (the shader it
// was on; the first for a preprocess job).
bool runJob(const GlslangJob& job, const std::vector<JobPlace>& places, Clock::time_point deadline,
            int seconds, GlslangAnswer& answer, std::vector<Diagnostic>& diagnostics) {
    if (!compilerProcessStarted()) {
        answer = runGlslangJob(job);
        return true;
    }
    CompilerStop stop;
    if (runInCompilerProcess(job, answer, stop, deadline)) return true;
    const JobPlace& place = places[std::min(stop.shadersDone, places.size() - 1)];
    std::string message;
    if (!stop.onThisJob) {
        message = "the shader compiler is not running (it stopped earlier: " + stop.how + ")";
    } else if (stop.pastDeadline) {
        message =
            "the shader compiler did not finish within " + std::to_string(seconds) + " s while " + place.what;
    } else {
        message = "the shader compiler stopped on this effect (" + stop.how + ") while " + place.what;
    }
    diagnostics.push_back(Diagnostic{stop.onThisJob ? place.pos : SourcePos{1, 1}, "X3000", message});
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

bool preprocessBy(const std::string& original, const D3D10_SHADER_MACRO* defines, Clock::time_point deadline,
                  int seconds, std::string& preprocessed, std::vector<Diagnostic>& diagnostics) {
    GlslangJob job;
    job.kind = GlslangJob::Kind::preprocess;
    job.text = original;
    job.preamble = definesPreamble(defines);
    GlslangAnswer answer;
    if (!runJob(job, {JobPlace{SourcePos{1, 1}, "preprocessing it"}}, deadline, seconds, answer, diagnostics))
        return false;
    if (!answer.ok) {
        appendGlslangLog(answer.log, original, SourcePos{1, 1}, "", diagnostics);
        return false;
    }
    preprocessed = std::move(answer.preprocessed);
    return appendUnreadableCharacters(preprocessed, original, diagnostics);
}

// Every distinct entry point the passes name, once each in the order the passes first name
// them, and for each pass which of them it uses.
class EntryPoints {
public:
    // The request's index for this binding, a new one for an entry point not named before.
    int indexOf(bool vertex, const ShaderBinding& binding) {
        auto key = std::make_pair(vertex, binding.entryPoint);
        auto found = indices_.find(key);
        if (found != indices_.end()) return found->second;
        const int index = static_cast<int>(requests.size());
        requests.push_back(ShaderRequest{vertex, binding.entryPoint});
        places.push_back(JobPlace{binding.pos, "compiling " + binding.entryPoint});
        indices_.emplace(key, index);
        return index;
    }

    std::vector<ShaderRequest> requests;
    std::vector<JobPlace> places;

private:
    std::map<std::pair<bool, std::string>, int> indices_;
};

// The requests of one pass; false when it names no shader it must.
bool requestPass(const PassDecl& pass, EntryPoints& entryPoints, EffectBuild::PassShaders& shaders,
                 std::vector<Diagnostic>& diagnostics) {
    bool ok = true;
    if (!pass.vertexShader.set || pass.vertexShader.entryPoint.empty()) {
        diagnostics.push_back(Diagnostic{
            pass.pos, "X3000",
            "pass '" + pass.name +
                "' sets no vertex shader (SetVertexShader(CompileShader(vs_4_0, ...)) is required)"});
        ok = false;
    } else {
        shaders.vertexShader = entryPoints.indexOf(true, pass.vertexShader);
    }
    if (!pass.pixelShader.set) {
        diagnostics.push_back(Diagnostic{
            pass.pos, "X3000",
            "pass '" + pass.name +
                "' does not call SetPixelShader (passes that keep the previous shader are not supported)"});
        ok = false;
    } else if (!pass.pixelShader.entryPoint.empty()) {
        shaders.pixelShader = entryPoints.indexOf(false, pass.pixelShader);
    }
    return ok;
}

// The result of one request: its index in build.shaders, or -1 with its errors reported.
int takeResult(ShaderResult& result, const ShaderRequest& request, const JobPlace& place,
               const std::string& original, EffectBuild& build, std::vector<Diagnostic>& diagnostics) {
    switch (result.outcome) {
    case ShaderResult::Outcome::compiled:
        build.shaders.push_back(std::move(result.shader));
        return static_cast<int>(build.shaders.size()) - 1;
    case ShaderResult::Outcome::entryPointMissing:
        diagnostics.push_back(entryPointNotFound(place.pos, request.entryPoint));
        return -1;
    case ShaderResult::Outcome::notCompiled:
        appendGlslangLog(result.log, original, place.pos, request.entryPoint, diagnostics);
        return -1;
    case ShaderResult::Outcome::notTranslated:
        diagnostics.push_back(Diagnostic{place.pos, "X3000", result.log});
        return -1;
    }
    return -1;
}

// The HLSL without the blanks that end its lines (the effect constructs cut out leave whole
// lines of them), and the functions' ranges moved to match: every token keeps its line and
// column, and each shader's text is no longer than what is left of the file.
void dropTrailingBlanks(std::string& text, std::vector<FunctionDef>& functions) {
    std::string compact;
    compact.reserve(text.size());
    // Each range boundary lies on a token, never in the blanks dropped here.
    std::vector<std::pair<size_t, size_t*>> bounds;
    for (FunctionDef& f : functions) {
        bounds.emplace_back(f.begin, &f.begin);
        bounds.emplace_back(f.end, &f.end);
    }
    std::sort(bounds.begin(), bounds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t next = 0;
    size_t blanks = 0;  // blanks seen and not yet written
    for (size_t at = 0; at <= text.size(); ++at) {
        while (next < bounds.size() && bounds[next].first == at)
            *bounds[next++].second = compact.size() + blanks;
        if (at == text.size()) break;
        const char c = text[at];
        if (c == ' ') {
            ++blanks;
            continue;
        }
        if (c != '\n' && c != '\r') compact.append(blanks, ' ');
        blanks = 0;
        compact += c;
    }
    text = std::move(compact);
}

}  // namespace

bool preprocessEffect(const std::string& original, const D3D10_SHADER_MACRO* defines,
                      std::string& preprocessed, std::vector<Diagnostic>& diagnostics) {
    return preprocessBy(original, defines, Clock::now() + std::chrono::seconds(kEffectBuildSeconds),
                        kEffectBuildSeconds, preprocessed, diagnostics);
}

bool buildEffect(const std::string& original, const D3D10_SHADER_MACRO* defines, EffectBuild& build,
                 std::vector<Diagnostic>& diagnostics, int seconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    std::string preprocessed;
    if (!preprocessBy(original, defines, deadline, seconds, preprocessed, diagnostics)) return false;
    if (!parseEffect(preprocessed, original, build.parsed, diagnostics)) return false;

    // Which entry points each pass uses, as indices of the requests for now.
    EntryPoints entryPoints;
    bool ok = true;
    for (const TechniqueDecl& technique : build.parsed.techniques) {
        build.passShaders.emplace_back();
        for (const PassDecl& pass : technique.passes) {
            EffectBuild::PassShaders shaders;
            ok = requestPass(pass, entryPoints, shaders, diagnostics) && ok;
            build.passShaders.back().push_back(shaders);
        }
    }
    if (!entryPoints.requests.empty()) {
        GlslangJob job;
        job.kind = GlslangJob::Kind::compile;
        job.text = build.parsed.hlsl;
        job.cbuffers = build.parsed.cbuffers;
        job.shaders = entryPoints.requests;
        job.functions = build.parsed.functions;
        job.globalCallees = build.parsed.globalCallees;
        dropTrailingBlanks(job.text, job.functions);
        GlslangAnswer answer;
        if (!runJob(job, entryPoints.places, deadline, seconds, answer, diagnostics)) return false;
        // From request indices to indices in build.shaders.
        std::vector<int> shaderOf(answer.shaders.size(), -1);
        for (size_t i = 0; i < answer.shaders.size(); ++i) {
            shaderOf[i] = takeResult(answer.shaders[i], job.shaders[i], entryPoints.places[i], original,
                                     build, diagnostics);
        }
        for (auto& passes : build.passShaders) {
            for (EffectBuild::PassShaders& shaders : passes) {
                if (shaders.vertexShader >= 0) {
                    shaders.vertexShader = shaderOf[static_cast<size_t>(shaders.vertexShader)];
                    ok = ok && shaders.vertexShader >= 0;
                }
                if (shaders.pixelShader >= 0) {
                    shaders.pixelShader = shaderOf[static_cast<size_t>(shaders.pixelShader)];
                    ok = ok && shaders.pixelShader >= 0;
                }
            }
        }
    }
    // Every entry point is compiled from the whole file, so one error can come from several.
    dropRepeatedDiagnostics(diagnostics);
    return ok;
}

}  // namespace platform::fx
