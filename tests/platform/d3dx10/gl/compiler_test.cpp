// Covers several sources: gl/compiler with gl/glslang, gl/reflection and frontend/diagnostics.
// Compiling effects to GLSL: reflection of constant buffers, input signatures, semantic-linked
// varyings, combined samplers, and compiler errors mapped to the file's lines.
#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/gl/compiler.h"
#include "platform/d3dx10/gl/glslang.h"
#include "tests/support/read_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include <pthread.h>

namespace platform::fx {
namespace {

using testsupport::readFile;

std::string build(const std::string& source, EffectBuild& out) {
    std::vector<Diagnostic> diagnostics;
    if (!buildEffect(source, nullptr, out, diagnostics)) {
        EXPECT_FALSE(diagnostics.empty());
        return formatDiagnostics("test.fx", diagnostics);
    }
    return "";
}

const UniformMember* member(const CompiledShader& s, const char* name) {
    for (const UniformBlock& b : s.blocks)
        for (const UniformMember& m : b.members)
            if (m.name == name) return &m;
    return nullptr;
}

TEST(FxCompiler, CompilesTheProgramsEffect) {
    EffectBuild b;
    ASSERT_EQ(build(readFile(PROGRAM_EFFECT_PATH), b), "");
    // ModelVS, ModelPS, QuadVS (shared by p1 and p2), CompositePS, BlurPS.
    EXPECT_EQ(b.shaders.size(), 5u);
    ASSERT_EQ(b.passShaders.size(), 1u);
    ASSERT_EQ(b.passShaders[0].size(), 3u);
    EXPECT_EQ(b.passShaders[0][1].vertexShader, b.passShaders[0][2].vertexShader);

    // Pass 0 takes POSITION and TEXCOORD0 as three floats each, at locations 0 and 1.
    const CompiledShader& modelVS = b.shaders[static_cast<size_t>(b.passShaders[0][0].vertexShader)];
    ASSERT_EQ(modelVS.inputs.size(), 2u);
    EXPECT_STREQ(modelVS.inputs[0].semanticName, "POSITION");
    EXPECT_EQ(modelVS.inputs[0].componentCount, 3u);
    EXPECT_EQ(modelVS.inputs[0].location, 0u);
    EXPECT_STREQ(modelVS.inputs[1].semanticName, "TEXCOORD");
    EXPECT_EQ(modelVS.inputs[1].semanticIndex, 0u);
    EXPECT_EQ(modelVS.inputs[1].componentType, static_cast<UINT>(D3D10_REGISTER_COMPONENT_FLOAT32));
    const CompiledShader& quadVS = b.shaders[static_cast<size_t>(b.passShaders[0][1].vertexShader)];
    ASSERT_EQ(quadVS.inputs.size(), 2u);
    EXPECT_EQ(quadVS.inputs[1].componentCount, 2u);

    // The same globals sit at the same offsets in every stage that reads $Global.
    const UniformMember* wvp = member(modelVS, "wvp");
    ASSERT_NE(wvp, nullptr);
    EXPECT_TRUE(wvp->spirvRowMajor);  // HLSL's default column_major packing
    EXPECT_EQ(wvp->matrixStride, 16u);
    const CompiledShader& blurPS = b.shaders[static_cast<size_t>(b.passShaders[0][2].pixelShader)];
    for (const char* name : {"specPower", "blurUVCount", "blurUVUnit", "brightnessPower"}) {
        const UniformMember* a = member(modelVS, name);
        const UniformMember* c = member(blurPS, name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(a->offset, c->offset) << name;
    }
    // "tex" with "linearClamp" is one combined sampler, the same unit in both quad pixel shaders;
    // the blur also reads "tex" through "pointClamp" (its folded 40 taps), on a unit of its own.
    const CompiledShader& compositePS = b.shaders[static_cast<size_t>(b.passShaders[0][1].pixelShader)];
    ASSERT_EQ(blurPS.samplers.size(), 2u);
    ASSERT_EQ(compositePS.samplers.size(), 1u);
    EXPECT_EQ(compositePS.samplers[0].texture, "tex");
    EXPECT_EQ(compositePS.samplers[0].sampler, "linearClamp");
    const bool linearFirst = blurPS.samplers[0].sampler == "linearClamp";
    const auto& linear = blurPS.samplers[linearFirst ? 0 : 1];
    const auto& point = blurPS.samplers[linearFirst ? 1 : 0];
    EXPECT_EQ(linear.texture, "tex");
    EXPECT_EQ(linear.sampler, "linearClamp");
    EXPECT_EQ(linear.unit, compositePS.samplers[0].unit);
    EXPECT_EQ(point.texture, "tex");
    EXPECT_EQ(point.sampler, "pointClamp");
    EXPECT_NE(point.unit, linear.unit);
}

// HLSL links stages by semantic: a pixel shader that declares its inputs in another order than
// the vertex shader writes them still reads each one from the matching output.
TEST(FxCompiler, VaryingsAreLocatedBySemantic) {
    const char* source = R"(
struct VOut { float4 p : SV_Position; float4 c : COLOR0; float2 uv : TEXCOORD3; float3 n : NORMAL; };
struct PIn { float4 p : SV_Position; float3 n : NORMAL; float2 uv : TEXCOORD3; float4 c : COLOR0; };
VOut vs(float3 p : POSITION) { VOut o; o.p = float4(p, 1); o.c = 1; o.uv = p.xy; o.n = p; return o; }
float4 ps(PIn i) : SV_Target0 { return i.c + float4(i.n, i.uv.x); }
technique10 t { pass a {
    SetVertexShader(CompileShader(vs_4_0, vs())); SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, ps())); } }
)";
    EffectBuild b;
    ASSERT_EQ(build(source, b), "");
    ASSERT_EQ(b.shaders.size(), 2u);
    for (const char* declaration :
         {"location = 16) out vec4", "location = 3) out vec2", "location = 20) out vec3"}) {
        EXPECT_NE(b.shaders[0].glsl.find(declaration), std::string::npos) << declaration << "\n"
                                                                          << b.shaders[0].glsl;
    }
    for (const char* declaration : {"location = 16) in vec4", "location = 3) in vec2",
                                    "location = 20) in vec3", "location = 0) out vec4"}) {
        EXPECT_NE(b.shaders[1].glsl.find(declaration), std::string::npos) << declaration << "\n"
                                                                          << b.shaders[1].glsl;
    }
}

struct CompileErrorCase {
    const char* name;
    const char* source;
    const char* expected;
};

const char* const kPassOf =
    "technique10 t { pass a {\n"
    "    SetVertexShader(CompileShader(vs_4_0, vs())); SetGeometryShader(NULL);\n"
    "    SetPixelShader(CompileShader(ps_4_0, ps())); } }\n";

const CompileErrorCase kCompileErrors[] = {
    // An undeclared name in a shader, on line 4 of the file, column of the name.
    {"UndeclaredIdentifier",
     "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n"
     "float4 ps() : SV_Target\n{\n    return colour;\n}\n",
     "test.fx(4,12): error X3004: undeclared identifier 'colour'"},
    // The same in a CRLF file: glslang's line, the column where the name stands in it.
    {"UndeclaredIdentifierInCrlfFile",
     "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); }\r\n"
     "float4 ps() : SV_Target\r\n{\r\n    return colour;\r\n}\r\n",
     "test.fx(4,12): error X3004: undeclared identifier 'colour'"},
    // The entry point a pass names does not exist: reported where the pass names it.
    {"MissingEntryPoint", "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n",
     "test.fx(4,42): error X3501: 'ps': entrypoint not found"},
};

class FxCompileError : public ::testing::TestWithParam<CompileErrorCase> {};

TEST_P(FxCompileError, NamesLineAndColumn) {
    EffectBuild b;
    std::string source = GetParam().source;
    // The technique follows the shaders; for the missing entry point it starts on line 2.
    source += kPassOf;
    std::string errors = build(source, b);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.substr(0, errors.find('\n')), GetParam().expected) << errors;
}

INSTANTIATE_TEST_SUITE_P(Shaders, FxCompileError, ::testing::ValuesIn(kCompileErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Characters that are no part of HLSL ('@', '$', '`', control bytes, anything beyond ASCII) are
// named as the file holds them, once each, where they stand; a macro's stand where it is
// defined. Comments and string literals may hold them.
const CompileErrorCase kUnreadableCharacters[] = {
    {"AtFileScope", "float x;\n  @\n", "test.fx(2,3): error X3000: syntax error: unexpected token '@'\n"},
    {"AtAsAnnotation", "float x @;\n", "test.fx(1,9): error X3000: syntax error: unexpected token '@'\n"},
    {"DollarInAShader",
     "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n"
     "float4 ps() : SV_Target { return 1 $ 2; }\n",
     "test.fx(2,36): error X3000: syntax error: unexpected token '$'\n"},
    {"NonAsciiCharacter", "float x = 1 \xc3\xa9 2;\n",
     "test.fx(1,13): error X3000: syntax error: unexpected token '\xc3\xa9'\n"},
    {"ControlByte", "float x = 1;\nfloat y = 2 \x01;\n",
     "test.fx(2,13): error X3000: syntax error: unexpected token '\\x01'\n"},
    {"FromAMacro", "#define AT `\nfloat x = AT;\n",
     "test.fx(1,12): error X3000: syntax error: unexpected token '`'\n"},
    {"AfterCommentsAndStrings", "// mail@host\nstring s = \"a@b\"; /* c$d */ float y @;\n",
     "test.fx(2,37): error X3000: syntax error: unexpected token '@'\n"},
    {"TwoOnALine", "float x = 1 @ 2 $ 3;\n",
     "test.fx(1,13): error X3000: syntax error: unexpected token '@'\n"
     "test.fx(1,17): error X3000: syntax error: unexpected token '$'\n"},
};

class FxUnreadableCharacter : public ::testing::TestWithParam<CompileErrorCase> {};

TEST_P(FxUnreadableCharacter, IsNamedAsTheFileHoldsIt) {
    EffectBuild b;
    EXPECT_EQ(build(std::string(GetParam().source) + kPassOf, b), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Characters, FxUnreadableCharacter, ::testing::ValuesIn(kUnreadableCharacters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FxCompiler, PassWithoutVertexShaderIsAnError) {
    EffectBuild b;
    std::string errors = build("technique10 t {\n pass a { SetPixelShader(NULL); } }\n", b);
    EXPECT_NE(errors.find("test.fx(2,7): error X3000: pass 'a' sets no vertex shader"), std::string::npos)
        << errors;
}

// Each shader after the first is compiled from the text without the functions it does not
// reach: what is left stands at its line and column, helpers reached through others and from
// outside functions stay.
TEST(FxCompiler, AShadersTextKeepsWhatItReaches) {
    const std::string source =
        "float scale(float x) { return x * 2; }\n"
        "static const float k = scale(2);\n"
        "float unused(float x)\n{ return x; } float inner(float x) { return x + k; }\n"
        "float outer(float x) { return inner(x); }\n"
        "[earlydepthstencil] float4 ps() : SV_Target { return outer(1); }\n"
        "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n"
        "technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, vs())); SetPixelShader(CompileShader(ps_4_0, ps())); } }\n";
    ParsedEffect parsed;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(parseEffect(source, source, parsed, diagnostics));
    ASSERT_EQ(parsed.functions.size(), 6u);
    GlslangJob job;
    job.text = parsed.hlsl;
    job.functions = parsed.functions;
    job.globalCallees = parsed.globalCallees;
    const std::string text = textForEntryPoint(job, "ps");
    // Only the first line of "unused" goes; every other line keeps its length.
    ASSERT_EQ(text.size(), parsed.hlsl.size() - std::string("float unused(float x)").size());
    // Line by line: the cut functions leave blank lines or spaces where their last line was.
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "float scale(float x) { return x * 2; }");
    EXPECT_EQ(lines[1], "static const float k = scale(2);");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], std::string(14, ' ') + "float inner(float x) { return x + k; }");
    EXPECT_EQ(lines[4], "float outer(float x) { return inner(x); }");
    EXPECT_EQ(lines[5], "[earlydepthstencil] float4 ps() : SV_Target { return outer(1); }");
    EXPECT_EQ(lines[6].find_first_not_of(' '), std::string::npos);
    // The vertex shader's text has neither the pixel shader nor what only it reaches.
    const std::string vertexText = textForEntryPoint(job, "vs");
    EXPECT_EQ(vertexText.find("outer"), std::string::npos);
    EXPECT_EQ(vertexText.find("earlydepthstencil"), std::string::npos);
    EXPECT_NE(vertexText.find("float scale(float x)"), std::string::npos);
    EXPECT_NE(vertexText.find("float4 vs("), std::string::npos);

    // And the effect builds, both shaders (glslang links no call in a static initializer).
    std::string buildable = source;
    buildable.replace(buildable.find("scale(2)"), 8, "2");
    EffectBuild b;
    EXPECT_EQ(build(buildable, b), "");
    EXPECT_EQ(b.shaders.size(), 2u);
}

// A shader compiled from its own text still reports an error where the file has it, on a line
// that a cut function shares.
TEST(FxCompiler, AnErrorAfterACutFunctionKeepsItsColumn) {
    const std::string source =
        "float4 vs(float3 p : POSITION) : SV_Position { return float4(p, 1); } float4 ps() : SV_Target { return colour; }\n"
        "technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, vs())); SetPixelShader(CompileShader(ps_4_0, ps())); } }\n";
    EffectBuild b;
    const std::string errors = build(source, b);
    EXPECT_EQ(errors.substr(0, errors.find('\n')),
              "test.fx(1,104): error X3004: undeclared identifier 'colour'");
}

// The program's effect with `levels` nested statements around one line of ModelPS.
std::string nestedEffect(const std::string& open, int levels) {
    std::string source = readFile(PROGRAM_EFFECT_PATH);
    const std::string anchor = "    float specular = 0.0;\n";
    const size_t at = source.find(anchor);
    EXPECT_NE(at, std::string::npos);
    std::string nest;
    for (int i = 0; i < levels; ++i) nest += open;
    nest += " specular += 0.0; " + std::string(static_cast<size_t>(levels), '}') + "\n";
    return source.insert(at + anchor.size(), nest);
}

// glslang recurses once per nested statement, and so does the check of the model's limits; on
// the job's own stack they take far more nesting than an 8 MiB stack holds (SPIRV-Cross, which
// no longer sees more than 64 levels, ran out of it at 1,750 nested ifs). The shader is refused
// for its nesting; the others are made.
TEST(FxCompiler, DeepNestingIsRefusedOnTheJobsOwnStack) {
    for (const char* open : {"if (diffuse > 0.001) {", "for (int i = 0; i < 1; ++i) {"}) {
        SCOPED_TRACE(open);
        EffectBuild b;
        const std::string errors = build(nestedEffect(open, 4000), b);
        EXPECT_NE(errors.find("'ModelPS' nests flow control 4000 deep: shader model 4 allows 64"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(b.shaders.size(), 4u);
    }
}

void* buildOnSmallStack(void* result) {
    EffectBuild b;
    *static_cast<std::string*>(result) = build(readFile(PROGRAM_EFFECT_PATH), b);
    if (b.shaders.size() != 5u) *static_cast<std::string*>(result) += "not every shader was made";
    return nullptr;
}

// Whatever stack the caller has (a process started with a 64 KiB stack limit): the job runs on
// a stack of its own.
TEST(FxCompiler, BuildsOnACallerWithA64KiBStack) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 * 1024), 0);
    std::string result = "did not run";
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, buildOnSmallStack, &result), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace platform::fx
