// glslang's part of the effect build; see glslang.h.
#include "platform/d3dx10/gl/glslang.h"

#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/gl/shader_limits.h"

// Debian's glslang headers declare the HLSL front end only with ENABLE_HLSL defined.
#ifndef ENABLE_HLSL
#define ENABLE_HLSL 1
#endif
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstring>
#include <exception>
#include <mutex>
#include <utility>

#include <pthread.h>

namespace platform::fx {
namespace {

// Runs one glslang job on a thread with a large stack and hands its answer, or its exception, back
// to the waiting caller. runGlslangJob starts runOnThread, which calls runHere to pick
// preprocessing or compiling. Compiling takes each requested entry point through compileToSpirv
// and then translateToGlsl, with one table of varying locations and one of sampler units passed
// along so that the shaders agree. A shader that glslang or the translation rejects is recorded in
// its own result and does not stop the ones after it.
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
    // Static because the shader keeps the address of this array and reads it while parsing, after
    // this function has returned.
    static const char* const names[] = {kGlslangSourceName};
    shader.setStringsWithLengthsAndNames(&textPointer, &length, names, 1);
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each stage variable's HLSL semantic as a UserSemantic decoration.
    shader.setEnvTargetHlslFunctionality1();
    // The automatic locations also record the order in which vertex inputs were declared.
    // locateVertexStage sorts by them before it writes its own numbers.
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
}

// glslang accepts an HLSL source without the entry point and makes an empty shader of it; its
// linker only warns ("WARNING: Linking fragment stage: Entry point not found").
bool entryPointMissing(const char* linkLog) {
    return std::strstr(linkLog, "Entry point not found") != nullptr;
}

GlslangAnswer preprocess(const GlslangJob& job) {
    GlslangAnswer answer;
    glslang::TShader shader(EShLangVertex);
    const char* text = nullptr;
    int length = 0;
    setupShader(shader, EShLangVertex, job.text, text, length);
    if (!job.preamble.empty()) shader.setPreamble(job.preamble.c_str());
    // This includer refuses every #include, so the text must arrive with its includes already
    // resolved.
    glslang::TShader::ForbidIncluder includer;
    answer.ok = shader.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages,
                                  &answer.preprocessed, includer);
    if (!answer.ok) answer.log = shader.getInfoLog();
    return answer;
}

// Parses one entry point from the plain HLSL, links it alone and emits SPIR-V; on failure the
// result says why.
bool compileToSpirv(const std::string& text, const ShaderRequest& request, std::vector<unsigned int>& spirv,
                    ShaderResult& result) {
    const EShLanguage stage = request.vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    const char* textPointer = nullptr;
    int length = 0;
    setupShader(shader, stage, text, textPointer, length);
    shader.setEntryPoint(request.entryPoint.c_str());
    shader.setSourceEntryPoint(request.entryPoint.c_str());
    if (!shader.parse(GetDefaultResources(), 100, false, kMessages)) {
        // The outcome keeps its default, notCompiled, both here and when linking fails.
        result.log = shader.getInfoLog();
        return false;
    }
    // Declared after `shader` so that it is destroyed first, since the program holds a pointer to
    // the shader.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(kMessages)) {
        result.log = program.getInfoLog();
        return false;
    }
    // This test needs a link that succeeded, because a missing entry point only leaves a warning
    // in the log. It has an outcome of its own, so the caller can tell it from a compile error.
    if (entryPointMissing(program.getInfoLog())) {
        result.outcome = ShaderResult::Outcome::entryPointMissing;
        return false;
    }
    std::string problem;
    // The limits are checked on the linked tree, which belongs to `program`, before any SPIR-V is
    // made from it.
    if (!withinShaderModelLimits(*program.getIntermediate(stage), request.entryPoint, problem)) {
        result.outcome = ShaderResult::Outcome::notTranslated;
        result.log = problem;
        return false;
    }
    glslang::SpvOptions spvOptions;
    spvOptions.disableOptimizer = true;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &spvOptions);
    return true;
}

}  // namespace

// Works in two passes: first it marks what can be reached through the call lists, then it copies
// the text and blanks out the unmarked functions.
std::string textForEntryPoint(const GlslangJob& job, const std::string& entryPoint) {
    const std::vector<FunctionDef>& functions = job.functions;
    std::vector<char> kept(functions.size(), 0);
    // The search starts from the functions called outside any function, plus each function with
    // the entry point's name, so overloads of it all stay.
    std::vector<int> reach(job.globalCallees);
    for (size_t i = 0; i < functions.size(); ++i)
        if (functions[i].name == entryPoint) reach.push_back(static_cast<int>(i));
    while (!reach.empty()) {
        const int f = reach.back();
        reach.pop_back();
        // Skipping functions already marked is what ends the search when functions call each other
        // in a circle. Indices outside the list are ignored.
        if (f < 0 || static_cast<size_t>(f) >= functions.size() || kept[static_cast<size_t>(f)]) continue;
        kept[static_cast<size_t>(f)] = 1;
        for (int callee : functions[static_cast<size_t>(f)].callees) reach.push_back(callee);
    }
    std::string text;
    size_t from = 0;
    for (size_t i = 0; i < functions.size(); ++i) {
        const FunctionDef& f = functions[i];
        // Kept functions need no work, since the next append copies them along with the text
        // around them. A range that starts inside one already cut, runs past the text or ends
        // before it begins is left in place.
        if (kept[i] || f.begin < from || f.end > job.text.size() || f.begin > f.end) continue;
        text.append(job.text, from, f.begin - from);
        size_t lastLine = f.begin;  // where the range's last line starts
        for (size_t at = f.begin; at < f.end; ++at) {
            if (job.text[at] == '\n') {
                text += '\n';
                lastLine = at + 1;
            }
        }
        // For a function written as "void f() {", "x;" and "}" on three lines, the loop leaves two
        // line breaks and this adds one space for the closing brace. Code after the brace keeps
        // its line and column.
        text.append(f.end - lastLine, ' ');
        from = f.end;
    }
    text.append(job.text, from, std::string::npos);
    return text;
}

namespace {

// Every requested entry point in order; the varyings' locations and the samplers' units are
// shared by all of them.
GlslangAnswer compile(const GlslangJob& job, const std::function<void(const ShaderResult&)>& finished) {
    GlslangAnswer answer;
    // Both tables live for the whole job, so a vertex output and a pixel input with the same
    // semantic get the same location even though they are compiled separately.
    SemanticLocations locations;
    SamplerUnits units;
    for (size_t i = 0; i < job.shaders.size(); ++i) {
        const ShaderRequest& request = job.shaders[i];
        ShaderResult result;
        std::vector<unsigned int> spirv;
        const std::string text =
            i == 0 || job.functions.empty() ? job.text : textForEntryPoint(job, request.entryPoint);
        if (compileToSpirv(text, request, spirv, result)) {
            // These two must be set before the translation, which chooses the stage and words its
            // errors from them.
            result.shader.vertex = request.vertex;
            result.shader.entryPoint = request.entryPoint;
            if (translateToGlsl(std::move(spirv), job.cbuffers, locations, units, result.shader,
                                result.log)) {
                result.outcome = ShaderResult::Outcome::compiled;
            } else {
                result.outcome = ShaderResult::Outcome::notTranslated;
                // A failed translation may already have filled in some blocks or samplers, so the
                // half-made shader is dropped.
                result.shader = CompiledShader{};
            }
        }
        // Called before the move below, while the result is still whole. Failed shaders are passed
        // on too.
        if (finished) finished(result);
        answer.shaders.push_back(std::move(result));
    }
    return answer;
}

GlslangAnswer runHere(const GlslangJob& job, const std::function<void(const ShaderResult&)>& finished) {
    initializeGlslang();
    return job.kind == GlslangJob::Kind::preprocess ? preprocess(job) : compile(job, finished);
}

// Lives on the stack of the calling thread and only borrows the job and the callback. That works
// because runGlslangJob joins the thread before it returns.
struct ThreadCall {
    const GlslangJob* job;
    const std::function<void(const ShaderResult&)>* finished;
    GlslangAnswer answer;
    std::exception_ptr error;
};

void* runOnThread(void* argument) {
    ThreadCall* call = static_cast<ThreadCall*>(argument);
    // An exception that left a thread's start function would end the process, so it is stored and
    // thrown again on the caller's side.
    try {
        call->answer = runHere(*call->job, *call->finished);
    } catch (...) {
        call->error = std::current_exception();
    }
    return nullptr;
}

}  // namespace

GlslangAnswer runGlslangJob(const GlslangJob& job, const std::function<void(const ShaderResult&)>& finished) {
    ThreadCall call{&job, &finished, {}, nullptr};
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        // If the stack size is refused, no thread is started, and the job runs on the caller's own
        // stack below.
        started = pthread_attr_setstacksize(&attributes, kCompilerStackBytes) == 0 &&
                  pthread_create(&thread, &attributes, runOnThread, &call) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) return runHere(job, finished);
    // The join must come before `error` and `answer` are read, as the thread writes them until it
    // ends.
    pthread_join(thread, nullptr);
    if (call.error) std::rethrow_exception(call.error);
    // `answer` is a member and not a local of its own, so without std::move it would be copied.
    return std::move(call.answer);
}

void warmUpGlslang() {
    // The job keeps its default kind, compile. Its buffer and function lists can stay empty
    // because the shader reads no buffer and the first shader is compiled from the whole text.
    GlslangJob job;
    job.shaders.push_back(ShaderRequest{true, "main"});
    job.text = "float4 main() : SV_Position { return 0; }\n";
    (void)runGlslangJob(job);
}

}  // namespace platform::fx
