// One job for glslang, and its answer: preprocess an effect's text, or parse, link and emit
// SPIR-V for one entry point of its plain HLSL. Plain data both ways, so that the job can run in
// this process (runGlslangJob) or in the compiler process (fx_compiler_process.h), which sends
// both over a socket. No diagnostics are made here: the caller turns the log into them.
#pragma once

#include <string>
#include <vector>

namespace platform::fx {

struct GlslangJob {
    enum class Kind { preprocess, compile };
    Kind kind = Kind::compile;
    bool vertex = true;      // compile: the stage
    std::string entryPoint;  // compile: the entry point
    std::string text;        // the effect's text (preprocess) or its plain HLSL (compile)
    std::string preamble;    // preprocess: "#define" lines of the caller's macros
};

struct GlslangAnswer {
    bool ok = false;
    bool entryPointMissing = false;  // compile: linked, but the entry point does not exist
    std::string log;                 // glslang's info log of the step that failed
    std::string preprocessed;        // preprocess: the text with macros expanded
    std::vector<unsigned int> spirv; // compile: the module
};

// Runs the job with glslang in this process. glslang's process-wide tables are made on the
// first call (or by warmUpGlslang).
GlslangAnswer runGlslangJob(const GlslangJob& job);

// Makes glslang's process-wide tables and its built-in symbol tables for HLSL (about half of the
// first effect's build) by reading one tiny shader.
void warmUpGlslang();

}  // namespace platform::fx
