// The Windows effect build on the system's compiler (under Wine in the tests): the compiler's
// messages read into diagnostics in both the forms Windows' and Wine's compilers write, the
// comments blanked with every line and column kept, and a small effect compiled and reflected:
// where its variables lie and which slots its resources take.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/windows/effect_build.h"

namespace {

using platform::fx::Diagnostic;

// One compiler message and what reading it should give. A line of 0 stands for a message that must
// yield no diagnostic, so the remaining expectations of such a row are never compared.
struct MessageCase {
    const char* name;
    const char* text;
    int line;  // 0: no diagnostic
    int column;
    const char* code;
    const char* message;
};

// The two error forms place the position differently: Wine's sits between colons after the file
// name, Windows' in brackets, where a range such as 23-32 counts as its first column, 23. The
// drive letter's colon in the Windows path must not be taken for a separator. Warnings carry a
// position and a code too, yet must be dropped like the summary line, which has neither.
const MessageCase kMessages[] = {
    {"Wine", "multirendertarget.fx:152:23: E5005: Variable \"specEffect\" is not defined.", 152, 23, "E5005",
     "Variable \"specEffect\" is not defined."},
    {"WindowsWithRange",
     "C:\\dir\\multirendertarget.fx(152,23-32): error X3004: undeclared identifier 'specEffect'", 152, 23,
     "X3004", "undeclared identifier 'specEffect'"},
    {"WindowsWarning", "multirendertarget.fx(9,5): warning X3206: implicit truncation of vector type", 0, 0,
     "", ""},
    {"WineWarning", "multirendertarget.fx:9:5: W5300: Implicit truncation of float4 to float3.", 0, 0, "",
     ""},
    {"Summary", "compilation failed; no code produced", 0, 0, "", ""},
};

class CompilerMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(CompilerMessages, ErrorsBecomeDiagnosticsInTheFile) {
    const MessageCase& c = GetParam();
    std::vector<Diagnostic> diagnostics;
    // The line ending is added here so that the exact comparison of the message below also shows
    // that no carriage return or newline stays in its text.
    platform::fx::appendCompilerMessages(std::string(c.text) + "\r\n", diagnostics);
    if (c.line == 0) {
        EXPECT_TRUE(diagnostics.empty());
        return;
    }
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].pos.line, c.line);
    EXPECT_EQ(diagnostics[0].pos.column, c.column);
    EXPECT_EQ(diagnostics[0].code, c.code);
    EXPECT_EQ(diagnostics[0].message, c.message);
}

INSTANTIATE_TEST_SUITE_P(Forms, CompilerMessages, ::testing::ValuesIn(kMessages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlankComments, KeepsEveryLineAndColumnAndRefusesDirectives) {
    const std::string original = "float a; // note\n/* two\nlines */ float b;\n  #define X 1\n";
    std::string source;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(platform::fx::blankComments(original, source, diagnostics));
    EXPECT_EQ(source, "float a;        \n      \n         float b;\n  #define X 1\n");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].pos.line, 4);
    EXPECT_EQ(diagnostics[0].pos.column, 3);
}

// What looks like a comment inside a string is the string's text; a string ends at its closing
// quote or at the end of its line, as the lexer reads it.
TEST(BlankComments, KeepsStringsWhole) {
    // The string opened on the third line is never closed. If it ran past its line, the "// f"
    // after it would count as string text and survive.
    const std::string original =
        "string u = \"http://a/*b\"; // c\nstring v = \"*/ \" /* d */;\nstring w = \"open\nfloat e; // f\n";
    std::string source;
    std::vector<Diagnostic> diagnostics;
    EXPECT_TRUE(platform::fx::blankComments(original, source, diagnostics));
    EXPECT_EQ(
        source,
        "string u = \"http://a/*b\";     \nstring v = \"*/ \"        ;\nstring w = \"open\nfloat e;     \n");
    EXPECT_TRUE(diagnostics.empty());
}

const char kEffect[] = R"(float4x4 m;
float a = 3;
float2 b;
Texture2D t;
SamplerState s { Filter = MIN_MAG_MIP_POINT; };
struct V { float4 p : SV_Position; float2 uv : TEXCOORD0; };
V VS(float3 p : POSITION) { V v; v.p = mul(float4(p, 1.0), m); v.uv = b * a; return v; }
float4 PS(V v) : SV_Target { return t.Sample(s, v.uv) * a; }
technique10 tech { pass p0 {
    SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(NULL);
    SetPixelShader(CompileShader(ps_4_0, PS())); } }
)";

TEST(D3dEffectBuild, CompilesEachEntryPointAndReflectsLayoutAndSlots) {
    platform::fx::D3dEffectBuild build;
    std::vector<Diagnostic> diagnostics;
    ASSERT_TRUE(platform::fx::buildD3dEffect(kEffect, "small.fx", 0, build, diagnostics))
        << platform::fx::formatDiagnostics("small.fx", diagnostics);
    // Two entry points give two shaders; the NULL geometry shader adds none. The pass refers to
    // its shaders by index into that list.
    ASSERT_EQ(build.shaders.size(), 2u);
    ASSERT_EQ(build.passShaders.size(), 1u);
    EXPECT_TRUE(build.shaders[static_cast<size_t>(build.passShaders[0].vertexShader)].vertex);
    EXPECT_FALSE(build.shaders[static_cast<size_t>(build.passShaders[0].pixelShader)].vertex);

    platform::fx::EffectLayout layout = platform::fx::reflectedLayout(build.shaders);
    // The matrix fills bytes 0 to 63, a takes 64 to 67 and b 68 to 75, still within one 16-byte
    // register. The size is then rounded up to a whole register: 76 becomes 80.
    EXPECT_EQ(layout.bufferSize("$Global"), 80u);
    struct {
        const char* name;
        unsigned offset;
    } expected[] = {{"m", 0}, {"a", 64}, {"b", 68}};
    for (const auto& e : expected) {
        const std::optional<platform::fx::MemberLayout> m = layout.member("$Global", e.name);
        ASSERT_TRUE(m.has_value()) << e.name;
        EXPECT_EQ(m->offset, e.offset) << e.name;
    }
    // HLSL packs matrices by column unless told otherwise, and neither the effect nor the flags of
    // 0 ask for rows.
    EXPECT_TRUE(layout.member("$Global", "m")->columnWise);

    const platform::fx::D3dShader& ps = build.shaders[static_cast<size_t>(build.passShaders[0].pixelShader)];
    // Found flags are gathered over the whole list, so the order of the resources does not matter.
    // The pixel shader reads a, which is why the constant buffer must be among them.
    bool texture = false, sampler = false, buffer = false;
    for (const platform::fx::BoundResource& r : ps.resources) {
        texture =
            texture || (r.kind == platform::fx::BoundResource::Kind::Texture && r.name == "t" && r.slot == 0);
        sampler =
            sampler || (r.kind == platform::fx::BoundResource::Kind::Sampler && r.name == "s" && r.slot == 0);
        buffer =
            buffer || (r.kind == platform::fx::BoundResource::Kind::ConstantBuffer && r.name == "$Global");
    }
    EXPECT_TRUE(texture && sampler && buffer);
    // The initializer is the parser's: the compiler saw none.
    ASSERT_FALSE(build.parsed.numerics.empty());
    // Index 1 is a, the second numeric variable declared, after m.
    EXPECT_EQ(build.parsed.numerics[1].initialValue, std::vector<double>{3.0});
    EXPECT_EQ(build.parsed.hlsl.find("= 3"), std::string::npos);
}

TEST(D3dEffectBuild, AnErrorPointsIntoTheFile) {
    std::string text = kEffect;
    text.replace(text.find("* a; }"), 6, "* q; }");
    platform::fx::D3dEffectBuild build;
    std::vector<Diagnostic> diagnostics;
    EXPECT_FALSE(platform::fx::buildD3dEffect(text, "small.fx", 0, build, diagnostics));
    ASSERT_FALSE(diagnostics.empty());
    EXPECT_EQ(diagnostics[0].pos.line, 8);
    EXPECT_GT(diagnostics[0].pos.column, 0);
}

}  // namespace
