// One job of the shader compiler, and its answer: preprocess an effect's text, or take every
// entry point the effect's passes name from its plain HLSL to GLSL 450 (glslang: parse, link,
// SPIR-V; SPIRV-Cross: reflection and GLSL, reflection.h). Plain data both ways, so that the
// job can run in this process (runGlslangJob) or in the compiler process
// (compiler_process.h), which sends both over a socket. No diagnostics are made here: the
// caller turns the logs into them.
//
// A job runs on a thread with a stack of its own (kCompilerStackBytes), whatever stack limit the
// process has: glslang and SPIRV-Cross recurse once per nested statement.
#pragma once

#include "platform/d3dx10/frontend/parser.h"
#include "platform/d3dx10/gl/reflection.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform::fx {

// The stack of the thread a job runs on: SPIRV-Cross takes about 5 KiB per nested `if`, so this
// holds some 50,000 levels, far more than the 64 of Direct3D 10's shader models.
constexpr size_t kCompilerStackBytes = size_t{256} << 20;

struct ShaderRequest {
    bool vertex = true;
    std::string entryPoint;
};

struct GlslangJob {
    enum class Kind { preprocess, compile };
    Kind kind = Kind::compile;
    std::string text;                    // the effect's text (preprocess) or its plain HLSL (compile)
    std::string preamble;                // preprocess: "#define" lines of the caller's macros
    std::vector<std::string> cbuffers;   // compile: the effect's buffers, "$Global" first
    std::vector<ShaderRequest> shaders;  // compile: in the order the passes first name them
    // compile: the text's functions and those its other HLSL names (ParsedEffect). The first
    // shader is compiled from the whole text, so that errors anywhere in it are reported; each
    // other one from the text without the functions it does not reach (their lines kept, so
    // the text is parsed about once in all).
    std::vector<FunctionDef> functions;
    std::vector<int> globalCallees;
};

// The text of `job` for an entry point: the functions that neither it nor the HLSL outside
// functions reaches, directly or through others, are cut out, their line breaks kept and their
// last line's columns as spaces, so that everything left stands at its line and column.
std::string textForEntryPoint(const GlslangJob& job, const std::string& entryPoint);

// What became of one requested entry point.
struct ShaderResult {
    enum class Outcome { compiled, notCompiled, entryPointMissing, notTranslated };
    Outcome outcome = Outcome::notCompiled;
    // notCompiled: glslang's info log; notTranslated: the one-line problem.
    std::string log;
    CompiledShader shader;  // compiled
};

struct GlslangAnswer {
    bool ok = false;                    // preprocess: it succeeded
    std::string log;                    // preprocess: glslang's info log when it failed
    std::string preprocessed;           // preprocess: the text with macros expanded
    std::vector<ShaderResult> shaders;  // compile: one per request, in order
};

// Runs the job here, on a thread of kCompilerStackBytes (on the calling thread when no thread
// can be made). `finished`, when set, is called with each shader's result as soon as it is
// made, on that thread. glslang's process-wide tables are made on the first call (or by
// warmUpGlslang). A std::bad_alloc of the job is thrown again here.
GlslangAnswer runGlslangJob(const GlslangJob& job,
                            const std::function<void(const ShaderResult&)>& finished = {});

// Makes glslang's process-wide tables and its built-in symbol tables for HLSL (about half of the
// first effect's build) by reading one tiny shader.
void warmUpGlslang();

}  // namespace platform::fx
