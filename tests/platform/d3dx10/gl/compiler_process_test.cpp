// The compiler process: it answers every kind of job as glslang does in this process, and a
// crash of glslang's in it is a failed effect build with one line that says so. The process is
// started in main, as the viewer's main does, before gtest or anything else runs.
#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/gl/compiler.h"
#include "platform/d3dx10/gl/compiler_process.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace platform::fx {
namespace {

using testsupport::readFile;

using Clock = std::chrono::steady_clock;

GlslangJob compileJob(bool vertex, const char* entryPoint, const char* hlsl) {
    GlslangJob job;
    job.shaders.push_back(ShaderRequest{vertex, entryPoint});
    job.text = hlsl;
    job.cbuffers = {"$Global"};
    return job;
}

GlslangJob preprocessJob(const char* text, const char* preamble) {
    GlslangJob job;
    job.kind = GlslangJob::Kind::preprocess;
    job.text = text;
    job.preamble = preamble;
    return job;
}

// Both entry points of one text in one job, sharing the varyings' locations.
GlslangJob twoShaderJob() {
    GlslangJob job = compileJob(
        true, "VS",
        "float4x4 m; Texture2D t; SamplerState s;\n"
        "struct V { float4 p : SV_Position; float2 uv : TEXCOORD2; };\n"
        "V VS(float3 p : POSITION, float2 uv : TEXCOORD0) { V v; v.p = mul(float4(p, 1), m); v.uv = uv; return v; }\n"
        "float4 PS(V v) : SV_Target { return t.Sample(s, v.uv); }\n");
    job.shaders.push_back(ShaderRequest{false, "PS"});
    return job;
}

std::string shaderText(const ShaderResult& r) {
    std::string text = std::to_string(static_cast<int>(r.outcome)) + "|" + r.log + "|" +
                       (r.shader.vertex ? "vs|" : "ps|") + r.shader.entryPoint + "|" + r.shader.glsl;
    for (const UniformBlock& b : r.shader.blocks) {
        text += "|block " + b.name + " " + std::to_string(b.binding) + " " + std::to_string(b.size);
        for (const UniformMember& m : b.members)
            text += " " + m.name + "@" + std::to_string(m.offset) + "/" + std::to_string(m.matrixStride) +
                    (m.spirvRowMajor ? "r" : "c");
    }
    for (const CombinedSampler& c : r.shader.samplers)
        text += "|sampler " + c.texture + "+" + c.sampler + "@" + std::to_string(c.unit);
    for (const gl::InputSignatureElement& e : r.shader.inputs)
        text += "|input " + std::string(e.semanticName) + std::to_string(e.semanticIndex) + " " +
                std::to_string(e.componentCount) + " " + std::to_string(e.componentType) + " " +
                std::to_string(e.location);
    return text;
}

TEST(CompilerProcess, AnswersEveryJobAsThisProcessDoes) {
    ASSERT_TRUE(startCompilerProcess());
    const struct {
        const char* what;
        bool compiled;  // what the job gives here: the table has both kinds of answer
        GlslangJob job;
    } cases[] = {
        {"a vertex shader", true,
         compileJob(true, "VS", "float4 VS(float4 p : POSITION) : SV_Position { return p; }\n")},
        {"a pixel shader with a texture", true,
         compileJob(false, "PS",
                    "Texture2D t; SamplerState s;\n"
                    "float4 PS(float2 uv : TEXCOORD0) : SV_Target { return t.Sample(s, uv); }\n")},
        {"two shaders with a constant buffer, a sampler and inputs", true, twoShaderJob()},
        {"a syntax error", false, compileJob(false, "PS", "float4 PS() : SV_Target { return oops; }\n")},
        {"a missing entry point", false,
         compileJob(true, "Missing", "float4 VS() : SV_Position { return 0; }\n")},
        {"a constant buffer the effect does not know", false,
         compileJob(false, "PS", "cbuffer other { float4 c; };\nfloat4 PS() : SV_Target { return c; }\n")},
        {"macros from the caller", true,
         preprocessJob("float x[N];\n#if N > 2\nfloat y;\n#endif\n", "#define N 3\n")},
        {"a preprocessor error", false, preprocessJob("#error stop here\n", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GlslangAnswer here = runGlslangJob(c.job);
        ASSERT_EQ(here.shaders.size(), c.job.shaders.size());
        bool compiled = c.job.kind == GlslangJob::Kind::preprocess ? here.ok : true;
        for (const ShaderResult& r : here.shaders)
            compiled = compiled && r.outcome == ShaderResult::Outcome::compiled && !r.shader.glsl.empty();
        EXPECT_EQ(compiled, c.compiled);
        GlslangAnswer there;
        CompilerStop stop;
        ASSERT_TRUE(runInCompilerProcess(c.job, there, stop, Clock::now() + std::chrono::seconds(20)))
            << stop.how;
        EXPECT_EQ(there.ok, here.ok);
        EXPECT_EQ(there.log, here.log);
        EXPECT_EQ(there.preprocessed, here.preprocessed);
        ASSERT_EQ(there.shaders.size(), here.shaders.size());
        for (size_t i = 0; i < here.shaders.size(); ++i)
            EXPECT_EQ(shaderText(there.shaders[i]), shaderText(here.shaders[i]));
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
            lines.push_back(std::to_string(d.pos.line) + "," + std::to_string(d.pos.column) + ": " +
                            d.message);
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
                  std::vector<std::string>{
                      "1,1: the shader compiler is not running (it stopped earlier: signal 11)"});
    }
    // Started again, it builds the program's effect.
    ASSERT_TRUE(startCompilerProcess());
    EffectBuild build;
    std::vector<Diagnostic> diagnostics;
    EXPECT_TRUE(buildEffect(readFile(PROGRAM_EFFECT_PATH), nullptr, build, diagnostics))
        << formatDiagnostics("multirendertarget.fx", diagnostics);
}

// A process that is stopped (SIGSTOP) never answers: at the deadline it is killed, and the
// build fails with one line instead of waiting for ever.
TEST(CompilerProcess, AStoppedProcessIsKilledAtTheDeadline) {
    ASSERT_TRUE(startCompilerProcess());
    const pid_t pid = compilerProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    GlslangAnswer answer;
    CompilerStop stop;
    const auto started = Clock::now();
    EXPECT_FALSE(runInCompilerProcess(compileJob(true, "VS", "float4 VS() : SV_Position { return 0; }\n"),
                                      answer, stop, started + std::chrono::milliseconds(300)));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    EXPECT_TRUE(stop.onThisJob);
    EXPECT_TRUE(stop.pastDeadline);
    EXPECT_EQ(compilerProcessId(), -1);
    EXPECT_NE(::kill(pid, 0), 0) << "the stopped process is still there";
}

#if !MRTVIEWER_ADDRESS_SANITIZER  // only the cases under the memory bound use it
// The program's effect with a macro that doubles `levels` times in ModelPS, or the text nested
// in `levels` calls of a macro: the preprocessor's output (or its work) grows past any bound.
std::string macroEffect(bool doubling, int levels) {
    std::string source = readFile(PROGRAM_EFFECT_PATH);
    const std::string anchor = "    float specular = 0.0;\n";
    const size_t at = source.find(anchor);
    EXPECT_NE(at, std::string::npos);
    std::string defines;
    std::string use;
    if (doubling) {
        defines = "#define M0(x) x\n";
        for (int k = 1; k <= levels; ++k)
            defines += "#define M" + std::to_string(k) + "(x) M" + std::to_string(k - 1) + "(x) M" +
                       std::to_string(k - 1) + "(x)\n";
        use = "    M" + std::to_string(levels) + "(specular += 0.0;)\n";
    } else {
        defines = "#define F(x) (x)\n";
        std::string calls;
        for (int k = 0; k < levels; ++k) calls += "F(";
        use = "    specular += " + calls + "0.0" + std::string(static_cast<size_t>(levels), ')') + ";\n";
    }
    source.insert(at + anchor.size(), use);
    return defines + source;
}
#endif

std::string nestedIfs(int levels) {
    std::string source = readFile(PROGRAM_EFFECT_PATH);
    const std::string anchor = "    float specular = 0.0;\n";
    const size_t at = source.find(anchor);
    std::string nest;
    for (int i = 0; i < levels; ++i) nest += "if (diffuse > 0.001) {";
    nest += " specular += 0.0; " + std::string(static_cast<size_t>(levels), '}') + "\n";
    return source.insert(at + anchor.size(), nest);
}

// "line,column" (both from 1) of the first `text` in `source`.
std::string placeOf(const std::string& source, const std::string& text) {
    const size_t at = source.find(text);
    if (at == std::string::npos) return "nowhere";
    const size_t lineStart = source.rfind('\n', at);
    const size_t line =
        1 + static_cast<size_t>(std::count(source.begin(), source.begin() + static_cast<long>(at), '\n'));
    const size_t column = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
    return std::to_string(line) + "," + std::to_string(column);
}

// Effects whose build takes more memory or time than the compiler process is given: each is a
// failed build with one line, and the next build has a compiler process again once started.
TEST(CompilerProcess, AnEffectPastItsBoundsIsAFailedBuild) {
    // The line names the pass's use of the entry point.
    const std::string deepIfs = nestedIfs(20000);
    const std::string pastDeadline =
        placeOf(deepIfs, "ModelVS()));") +
        ": the shader compiler did not finish within 1 s while compiling ModelVS";
    const struct {
        const char* what;
        std::string source;
        int seconds;
        std::string line;
    } cases[] = {
#if !MRTVIEWER_ADDRESS_SANITIZER  // the sanitizer build has no memory bound (gl/compiler_process.cpp)
        {"a macro doubled 24 times", macroEffect(true, 24), kEffectBuildSeconds,
         "1,1: the shader compiler stopped on this effect (out of memory) while preprocessing it"},
        {"10,000 nested macro calls", macroEffect(false, 10000), kEffectBuildSeconds,
         "1,1: the shader compiler stopped on this effect (out of memory) while preprocessing it"},
#endif
        // 20,000 nested ifs in ModelPS take glslang longer than 10 s (already in ModelVS, the first
        // entry point, which is parsed from the same text): a deadline of 1 s shows it sooner.
        {"a shader past its deadline", deepIfs, 1, pastDeadline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startCompilerProcess());
        EffectBuild build;
        std::vector<Diagnostic> diagnostics;
        const auto started = Clock::now();
        EXPECT_FALSE(buildEffect(c.source, nullptr, build, diagnostics, c.seconds));
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(c.seconds + 5));
        EXPECT_EQ(compilerLines(diagnostics), std::vector<std::string>{c.line});
        EXPECT_EQ(compilerProcessId(), -1);
    }
    ASSERT_TRUE(startCompilerProcess());
}

// Every entry point of the effect goes in one job, and each result comes back as it is made.
TEST(CompilerProcess, BuildsTheProgramsEffectInOneJob) {
    ASSERT_TRUE(startCompilerProcess());
    EffectBuild there;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(buildEffect(readFile(PROGRAM_EFFECT_PATH), nullptr, there, diagnostics))
        << formatDiagnostics("multirendertarget.fx", diagnostics);
    ASSERT_EQ(there.shaders.size(), 5u);
    const std::vector<std::string> entryPoints = {"ModelVS", "ModelPS", "QuadVS", "CompositePS", "BlurPS"};
    for (size_t i = 0; i < entryPoints.size(); ++i) {
        EXPECT_EQ(there.shaders[i].entryPoint, entryPoints[i]);
        EXPECT_NE(there.shaders[i].glsl.find("void main()"), std::string::npos) << entryPoints[i];
    }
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
