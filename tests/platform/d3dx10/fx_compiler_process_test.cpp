// The compiler process: it answers every kind of job as glslang does in this process, and a
// crash of glslang's in it is a failed effect build with one line that says so. The process is
// started in main, as the viewer's main does, before gtest or anything else runs.
#include "platform/d3dx10/fx_compiler.h"
#include "platform/d3dx10/fx_compiler_process.h"
#include "platform/d3dx10/fx_diagnostics.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::fx {
namespace {

using testsupport::readFile;

GlslangJob compileJob(bool vertex, const char* entryPoint, const char* hlsl) {
    GlslangJob job;
    job.vertex = vertex;
    job.entryPoint = entryPoint;
    job.text = hlsl;
    return job;
}

GlslangJob preprocessJob(const char* text, const char* preamble) {
    GlslangJob job;
    job.kind = GlslangJob::Kind::preprocess;
    job.text = text;
    job.preamble = preamble;
    return job;
}

TEST(CompilerProcess, AnswersEveryJobAsGlslangDoesHere) {
    ASSERT_TRUE(startCompilerProcess());
    const struct {
        const char* what;
        bool ok;  // what glslang answers: the table has both kinds of answer
        GlslangJob job;
    } cases[] = {
        {"a vertex shader", true, compileJob(true, "VS", "float4 VS(float4 p : POSITION) : SV_Position { return p; }\n")},
        {"a pixel shader with a texture", true,
         compileJob(false, "PS", "Texture2D t; SamplerState s;\n"
                                 "float4 PS(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }\n")},
        {"a syntax error", false, compileJob(false, "PS", "float4 PS() : SV_Target { return oops; }\n")},
        {"a missing entry point", false, compileJob(true, "Missing", "float4 VS() : SV_Position { return 0; }\n")},
        {"macros from the caller", true, preprocessJob("float x[N];\n#if N > 2\nfloat y;\n#endif\n", "#define N 3\n")},
        {"a preprocessor error", false, preprocessJob("#error stop here\n", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlslangAnswer here = runGlslangJob(c.job);
        EXPECT_EQ(here.ok, c.ok);
        GlslangAnswer there;
        CompilerStop stop;
        ASSERT_TRUE(runInCompilerProcess(c.job, there, stop)) << stop.how;
        EXPECT_EQ(there.ok, here.ok);
        EXPECT_EQ(there.entryPointMissing, here.entryPointMissing);
        EXPECT_EQ(there.log, here.log);
        EXPECT_EQ(there.preprocessed, here.preprocessed);
        EXPECT_EQ(there.spirv, here.spirv);
    }
}

// Where the pass of `source` names CompositePS: the position the build error points at.
SourcePos compositeInPass(const std::string& source) {
    const std::string call = "CompileShader(ps_4_0, CompositePS())";
    const size_t at = source.find(call);
    SourcePos pos{1, 1};
    for (size_t i = 0; i < at; ++i) {
        pos.column = source[i] == '\n' ? 1 : pos.column + 1;
        pos.line += source[i] == '\n' ? 1 : 0;
    }
    pos.column += static_cast<int>(call.find("CompositePS"));
    return pos;
}

std::vector<std::string> compilerLines(const std::vector<Diagnostic>& diagnostics) {
    std::vector<std::string> lines;
    for (const Diagnostic& d : diagnostics)
        if (d.message.find("shader compiler") != std::string::npos)
            lines.push_back(std::to_string(d.pos.line) + "," + std::to_string(d.pos.column) + ": " + d.message);
    return lines;
}

// Effects glslang's HLSL front end crashes on, and what the build then says, once.
TEST(CompilerProcess, ACrashOfGlslangIsAFailedBuild) {
    for (const char* name : {"unnamed_parameter.fx", "byte_address_return.fx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(startCompilerProcess());
        const std::string source = readFile((std::string(REGRESSIONS_DIR) + "/" + name).c_str());
        ASSERT_NE(source.find("CompositePS"), std::string::npos);
        EffectBuild build;
        std::vector<Diagnostic> diagnostics;
        EXPECT_FALSE(buildEffect(source, nullptr, build, diagnostics));
        const SourcePos pos = compositeInPass(source);
        EXPECT_EQ(compilerLines(diagnostics),
                  std::vector<std::string>{std::to_string(pos.line) + "," + std::to_string(pos.column) +
                                           ": the shader compiler stopped on this effect (signal 11) "
                                           "while compiling CompositePS"});

        // Until it is started again, every build says that it is not running.
        EffectBuild next;
        diagnostics.clear();
        EXPECT_FALSE(buildEffect(readFile(PROGRAM_EFFECT_PATH), nullptr, next, diagnostics));
        EXPECT_EQ(compilerLines(diagnostics),
                  std::vector<std::string>{"1,1: the shader compiler is not running (it stopped earlier: signal 11)"});
    }
    // Started again, it builds the program's effect.
    ASSERT_TRUE(startCompilerProcess());
    EffectBuild build;
    std::vector<Diagnostic> diagnostics;
    EXPECT_TRUE(buildEffect(readFile(PROGRAM_EFFECT_PATH), nullptr, build, diagnostics))
        << formatDiagnostics("multirendertarget.fx", diagnostics);
}

}  // namespace
}  // namespace platform::fx

int main(int argc, char** argv) {
    // First, as in the viewer: the compiler process is forked before gtest or any thread runs.
    if (!platform::fx::startCompilerProcess()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    platform::fx::stopCompilerProcess();
    return result;
}
