// Covers the front end together: frontend/parser with the lexer, type and state names and
// diagnostics it reads with (after gl/compiler's preprocessor).
// The effect parser: what it reads from the constructs, what it cuts out of the HLSL, and the
// errors it reports with the line and column of the original file.
#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/frontend/parser.h"
#include "platform/d3dx10/gl/compiler.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform::fx {
namespace {

// Preprocesses and parses; returns the formatted errors ("" on success).
std::string parse(const std::string& source, ParsedEffect& effect) {
    // Both steps append to this one list, so whichever step fails, its errors are what gets
    // formatted.
    std::vector<Diagnostic> diagnostics;
    std::string preprocessed;
    // The parser runs only if preprocessing succeeded. It gets the original source beside the
    // preprocessed text because errors must name lines and columns of the file as written.
    if (!preprocessEffect(source, nullptr, preprocessed, diagnostics) ||
        !parseEffect(preprocessed, source, effect, diagnostics)) {
        // A failure has to come with at least one diagnostic. Without this check, a silent failure
        // could look like the "" that callers take for success.
        EXPECT_FALSE(diagnostics.empty());
        return formatDiagnostics("test.fx", diagnostics);
    }
    // Reached only when both steps succeeded; whatever the list holds by then is dropped.
    return "";
}

// Counts newline characters, so text after the last newline is not counted. For a source that ends
// in a newline, the next text appended starts on line countLines + 1.
int countLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

const char* const kStates = R"(
float4x4 wvp;
float specPower = 2;           // scalar initialiser
int count = 40;
float4 tint = float4(0.5, -1, 2.0f, 1e1);
float3 up = 1;                 // promoted to all components
row_major float4x4 fixed = { 1,0,0,0, 0,1,0,0, 0,0,1,0, 7,8,9,1 };
Texture2D tex;
cbuffer perFrame { float time = 0.25; bool flag = true; };
SamplerState pointWrap { Filter = MIN_MAG_MIP_POINT; AddressU = Wrap; AddressV = MIRROR; };
SamplerState plain;
BlendState glow
{
    BlendEnable[0] = TRUE;
    BlendEnable[1] = true;
    SrcBlend = SRC_ALPHA;
    DestBlend = INV_SRC_ALPHA;
    BlendOp = REV_SUBTRACT;
    SrcBlendAlpha = ONE;
    DestBlendAlpha = ZERO;
    BlendOpAlpha = MAX;
    RenderTargetWriteMask[1] = 0x03;
    AlphaToCoverageEnable = FALSE;
};
DepthStencilState readOnly { DepthEnable = TRUE; DepthWriteMask = ZERO; DepthFunc = LESS_EQUAL; };
RasterizerState wire { FillMode = WIREFRAME; CullMode = NONE; FrontCounterClockwise = TRUE; DepthBias = -2; };
static const float3 light = float3(1, 2, 3);
struct V { float4 p : SV_Position; };
V vs(float3 p : POSITION) { V v; v.p = mul(float4(p, 1), wvp); return v; }
float4 ps(V v) : SV_Target { return tint * specPower; }
technique10 tech
{
    pass p0
    {
        SetVertexShader(CompileShader(vs_4_0, vs()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, ps()));
        SetBlendState(glow, float4(0.25, 0, 0, 1), 0xFFFFFFFF);
        SetDepthStencilState(readOnly, 3);
        SetRasterizerState(wire);
    }
    pass p1
    {
        SetVertexShader(CompileShader(vs_4_0, vs()));
        SetGeometryShader(NULL);
        SetPixelShader(NULL);
    }
}
)";

TEST(FxParser, ReadsGlobalsWithTheirInitialValues) {
    ParsedEffect e;
    ASSERT_EQ(parse(kStates, e), "");
    // Six variables at file scope plus time and flag inside perFrame. The static const light is
    // not a uniform and is not among them.
    ASSERT_EQ(e.numerics.size(), 8u);
    // Looks a variable up by name. An unknown name is recorded as a failure and the first variable
    // is returned, so the caller still gets a valid reference; the size check above guarantees
    // that there is one.
    auto find = [&](const char* name) -> const NumericVariable& {
        for (auto& v : e.numerics)
            if (v.name == name) return v;
        ADD_FAILURE() << name;
        return e.numerics[0];
    };
    EXPECT_TRUE(find("wvp").isMatrix);
    // A variable without an initialiser has an empty list, which keeps it distinct from one set to
    // zeros.
    EXPECT_TRUE(find("wvp").initialValue.empty());
    EXPECT_EQ(find("specPower").initialValue, std::vector<double>{2});
    EXPECT_EQ(find("count").type, ScalarType::Int);
    // Covers the literal forms: a sign, an f suffix and an exponent, where 1e1 gives 10. All four
    // values are exact in binary, so comparing with == is sound.
    EXPECT_EQ(find("tint").initialValue, (std::vector<double>{0.5, -1, 2, 10}));
    EXPECT_EQ(find("up").initialValue, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(find("fixed").packing, MatrixPacking::RowMajor);
    // Values stay in the order written: index 12 is 3 * 4 + 0, the first value of the fourth
    // group, which is 7. A transposed matrix would have 0 there.
    EXPECT_EQ(find("fixed").initialValue[12], 7);
    EXPECT_EQ(find("time").cbuffer, "perFrame");
    EXPECT_EQ(find("flag").type, ScalarType::Bool);
    // Booleans share the list of doubles with the other types, so true is stored as 1.
    EXPECT_EQ(find("flag").initialValue, std::vector<double>{1});
    // The source declares only perFrame; the "$Global" entry does not come from its text. The
    // comparison also fixes the order of the names.
    EXPECT_EQ(e.cbuffers, (std::vector<std::string>{"$Global", "perFrame"}));
    ASSERT_EQ(e.textures.size(), 1u);
    EXPECT_EQ(e.textures[0].name, "tex");
}

TEST(FxParser, ReadsStateBlocksOverTheDefaults) {
    ParsedEffect e;
    ASSERT_EQ(parse(kStates, e), "");
    ASSERT_EQ(e.samplers.size(), 2u);
    EXPECT_EQ(e.samplers[0].desc.Filter, D3D10_FILTER_MIN_MAG_MIP_POINT);
    // The source spells this value Wrap and the next one MIRROR: the case of a state value does
    // not matter, as with TRUE and true in the blend state.
    EXPECT_EQ(e.samplers[0].desc.AddressU, D3D10_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(e.samplers[0].desc.AddressV, D3D10_TEXTURE_ADDRESS_MIRROR);
    // pointWrap does not set AddressW, so this is the default, left in place by the members that
    // are set.
    EXPECT_EQ(e.samplers[0].desc.AddressW, D3D10_TEXTURE_ADDRESS_CLAMP);
    // plain has no block at all and still gets a full description made of defaults.
    EXPECT_EQ(e.samplers[1].desc.Filter, D3D10_FILTER_MIN_MAG_MIP_LINEAR);

    ASSERT_EQ(e.blends.size(), 1u);
    const D3D10_BLEND_DESC& b = e.blends[0].desc;
    EXPECT_TRUE(b.BlendEnable[0]);
    EXPECT_TRUE(b.BlendEnable[1]);
    // An indexed assignment changes its own slot only. Slots 0 and 1 are set in the source, and
    // slot 2 stays off.
    EXPECT_FALSE(b.BlendEnable[2]);
    EXPECT_EQ(b.SrcBlend, D3D10_BLEND_SRC_ALPHA);
    EXPECT_EQ(b.DestBlend, D3D10_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(b.BlendOp, D3D10_BLEND_OP_REV_SUBTRACT);
    // The word ZERO is read according to the member it is assigned to: a blend factor here, a
    // depth write mask in readOnly below.
    EXPECT_EQ(b.DestBlendAlpha, D3D10_BLEND_ZERO);
    EXPECT_EQ(b.BlendOpAlpha, D3D10_BLEND_OP_MAX);
    // Slot 0 is not assigned and keeps the default 0x0F, all four channels. Slot 1 gets the
    // hexadecimal 0x03, red and green.
    EXPECT_EQ(b.RenderTargetWriteMask[0], 0x0F);
    EXPECT_EQ(b.RenderTargetWriteMask[1], 0x03);

    ASSERT_EQ(e.depthStencils.size(), 1u);
    EXPECT_TRUE(e.depthStencils[0].desc.DepthEnable);
    EXPECT_EQ(e.depthStencils[0].desc.DepthWriteMask, D3D10_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(e.depthStencils[0].desc.DepthFunc, D3D10_COMPARISON_LESS_EQUAL);
    EXPECT_FALSE(e.depthStencils[0].desc.StencilEnable);

    ASSERT_EQ(e.rasterizers.size(), 1u);
    EXPECT_EQ(e.rasterizers[0].desc.FillMode, D3D10_FILL_WIREFRAME);
    EXPECT_EQ(e.rasterizers[0].desc.CullMode, D3D10_CULL_NONE);
    EXPECT_TRUE(e.rasterizers[0].desc.FrontCounterClockwise);
    EXPECT_EQ(e.rasterizers[0].desc.DepthBias, -2);
    // wire does not mention DepthClipEnable, so TRUE comes from the defaults; zeroing the
    // description instead would turn clipping off.
    EXPECT_TRUE(e.rasterizers[0].desc.DepthClipEnable);
}

TEST(FxParser, ReadsTechniquesAndPasses) {
    ParsedEffect e;
    ASSERT_EQ(parse(kStates, e), "");
    ASSERT_EQ(e.techniques.size(), 1u);
    ASSERT_EQ(e.techniques[0].passes.size(), 2u);
    const PassDecl& p0 = e.techniques[0].passes[0];
    EXPECT_EQ(p0.name, "p0");
    EXPECT_EQ(p0.vertexShader.entryPoint, "vs");
    EXPECT_EQ(p0.pixelShader.entryPoint, "ps");
    EXPECT_EQ(p0.blend.name, "glow");
    // The factor is the second argument of SetBlendState, and 0.25 is exact as a float, so no
    // tolerance is needed.
    EXPECT_EQ(p0.blendFactor[0], 0.25f);
    EXPECT_EQ(p0.sampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(p0.depthStencil.name, "readOnly");
    EXPECT_EQ(p0.stencilRef, 3u);
    EXPECT_EQ(p0.rasterizer.name, "wire");
    const PassDecl& p1 = e.techniques[0].passes[1];
    // SetPixelShader(NULL) is a call that was made: set is true and the entry point is empty. That
    // differs from a state the pass never mentions, such as the blend state of p1, where set is
    // false.
    EXPECT_TRUE(p1.pixelShader.set);
    EXPECT_TRUE(p1.pixelShader.entryPoint.empty());
    EXPECT_FALSE(p1.blend.set);
}

// The shader compiler sees plain HLSL: no state blocks, techniques or initialisers of
// uniforms, and every line where it was.
TEST(FxParser, CutsConstructsOutAndKeepsLines) {
    ParsedEffect e;
    ASSERT_EQ(parse(kStates, e), "");
    // A construct that is cut out must leave its newlines behind, or the shader compiler's line
    // numbers would no longer fit the original file.
    EXPECT_EQ(countLines(e.hlsl), countLines(kStates));
    // These are plain substring searches over the whole output. "BlendState" therefore also covers
    // the SetBlendState call, and "0.25" covers both the initialiser of time and the blend factor.
    for (const char* gone : {"technique10", "BlendState", "SrcBlend", "DepthFunc", "FillMode",
                             "MIN_MAG_MIP_POINT", "= 2", "0.25", "= 40"}) {
        EXPECT_EQ(e.hlsl.find(gone), std::string::npos) << gone;
    }
    // What HLSL itself needs stays: a sampler keeps its declaration but loses its block, and a
    // static const keeps its initialiser because no uniform supplies its value.
    for (const char* kept : {"float specPower", "SamplerState pointWrap", "Texture2D tex",
                             "static const float3 light = float3(1, 2, 3)", "return tint * specPower"}) {
        EXPECT_NE(e.hlsl.find(kept), std::string::npos) << kept;
    }
    // "float4x4 wvp;" is on line 2 in both.
    size_t line2 = e.hlsl.find('\n') + 1;
    // 13 is the length of "float4x4 wvp;", so the rest of the line is not compared.
    EXPECT_EQ(e.hlsl.compare(line2, 13, "float4x4 wvp;"), 0);
}

struct ErrorCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    const char* source;
    const char* expected;  // the whole first line of the error text
};

// Lines and columns count from 1, and a tab is one column. In ColumnOfSpacedToken the tab is
// column 1, SrcBlend takes 2 to 9, the equals sign is at 13 and BOGUS starts at 19. A missing
// semicolon is reported at the token found in its place, here on the next line.
const ErrorCase kErrors[] = {
    {"UnknownBlendValue", "float a;\nBlendState b\n{\n    SrcBlend = SRC_ALPA;\n};\n",
     "test.fx(4,16): error X3000: invalid value 'SRC_ALPA' for state 'SrcBlend'"},
    {"UnknownStateMember", "DepthStencilState d {\n  DepthTest = TRUE; };\n",
     "test.fx(2,3): error X3000: 'DepthTest' is not a member of DepthStencilState supported by this effect framework"},
    {"UndeclaredStateInPass",
     "technique10 t {\n  pass p {\n    SetBlendState(missing, float4(0,0,0,0), 0xFFFFFFFF);\n  }\n}\n",
     "test.fx(3,19): error X3004: undeclared BlendState 'missing'"},
    {"WrongProfile", "technique10 t { pass p {\n SetVertexShader(CompileShader(vs_5_0, f()));\n} }\n",
     "test.fx(2,32): error X3507: invalid profile 'vs_5_0' for SetVertexShader, expected vs_4_0"},
    {"GeometryShader", "technique10 t { pass p {\n  SetGeometryShader(CompileShader(gs_4_0, g()));\n} }\n",
     "test.fx(2,3): error X3000: geometry shaders are not supported"},
    {"UnknownPassCall", "technique10 t { pass p {\n  SetHullShader(NULL);\n} }\n",
     "test.fx(2,3): error X3000: 'SetHullShader' is not a pass state call supported by this effect framework"},
    {"OldTechnique", "float x;\ntechnique t { pass p { } }\n",
     "test.fx(2,1): error X3000: 'technique' is not supported by this effect framework"},
    {"Texture3D", "\n\nTexture3D volume;\n",
     "test.fx(3,1): error X3000: 'Texture3D' is not supported by this effect framework"},
    {"ArrayGlobal", "float weights[4];\n",
     "test.fx(1,14): error X3000: array variables ('weights') are not supported"},
    {"InitializerCount", "float4 v = float4(1, 2, 3);\n",
     "test.fx(1,12): error X3017: initializer of 'v' has 3 values, 4 expected"},
    {"InitializerExpression", "float x = 1;\nfloat y = x * 2;\n",
     "test.fx(2,11): error X3000: initializer of 'y' must be made of literal values"},
    {"Redefinition", "float x;\nint x;\n", "test.fx(2,5): error X3003: redefinition of 'x'"},
    {"RedefinitionAcrossKinds", "SamplerState s;\nTexture2D s;\n",
     "test.fx(2,11): error X3003: redefinition of 's'"},
    {"RedefinedConstantBuffer", "cbuffer c { float a; };\ncbuffer c { float b; };\n",
     "test.fx(2,9): error X3003: redefinition of 'c'"},
    {"RedefinedTechnique", "technique10 t { pass p { } }\ntechnique10 t { pass p { } }\n",
     "test.fx(2,13): error X3003: redefinition of technique 't'"},
    {"RedefinedPass", "technique10 t { pass p { }\n pass p { } }\n",
     "test.fx(2,7): error X3003: redefinition of pass 'p'"},
    {"StateOfAnotherKind", "BlendState b { };\ntechnique10 t { pass p {\n SetRasterizerState(b);\n} }\n",
     "test.fx(3,21): error X3004: undeclared RasterizerState 'b'"},
    {"MissingSemicolon", "float x\nfloat y;\n",
     "test.fx(2,1): error X3000: syntax error: unexpected token 'float', expected ';'"},
    {"SharedVariable", "shared float x;\n",
     "test.fx(1,1): error X3000: shared variables (effect pools) are not supported"},
    // Columns refer to the file as written, not to the preprocessor's re-spaced text.
    {"ColumnOfSpacedToken", "BlendState b {\n\tSrcBlend   =     BOGUS ;\n};\n",
     "test.fx(2,19): error X3000: invalid value 'BOGUS' for state 'SrcBlend'"},
    // A CRLF file: its '\r's are no columns of the lines' tokens, and the lines are the same.
    {"ColumnOfSpacedTokenInCrlfFile", "BlendState b {\r\n\tSrcBlend   =     BOGUS ;\r\n};\r\n",
     "test.fx(2,19): error X3000: invalid value 'BOGUS' for state 'SrcBlend'"},
    {"MissingSemicolonInCrlfFile", "float x\r\nfloat y;\r\n",
     "test.fx(2,1): error X3000: syntax error: unexpected token 'float', expected ';'"},
    {"UnterminatedTechnique", "technique10 t {\n  pass p {\n",
     "test.fx(3,1): error X3000: syntax error: unexpected end of file, expected a pass state call"},
};

// Adds nothing to the gtest base; it gives the parameterised test its name, and each row of
// kErrors runs as a test of its own.
class FxParserError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FxParserError, NamesLineAndColumn) {
    ParsedEffect e;
    std::string errors = parse(GetParam().source, e);
    ASSERT_FALSE(errors.empty());
    // Only the first line is compared, so further errors after it do not matter. If there is no
    // newline, find returns npos and substr takes the whole text.
    EXPECT_EQ(errors.substr(0, errors.find('\n')), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Constructs, FxParserError, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// 100,000 names of each kind the parser checks for redefinitions are all read, and a repeated
// one at the end is still found (each check once scanned every name before it).
TEST(FxParser, ReadsAHundredThousandNamesOfEachKind) {
    // Large enough that a redefinition check scanning all earlier names would need about 5 billion
    // comparisons per kind (100,000 squared, halved).
    constexpr int kNames = 100000;
    std::string source;
    for (int i = 0; i < kNames; ++i) source += "float v" + std::to_string(i) + ";\n";
    for (int i = 0; i < kNames; ++i) source += "BlendState b" + std::to_string(i) + " { };\n";
    source += "technique10 t {\n";
    // Passes name the states in reverse, p0 using b99999 and p99999 using b0, so a state has to be
    // found by its name and not by its position.
    for (int i = 0; i < kNames; ++i)
        source += "pass p" + std::to_string(i) + " { SetBlendState(b" + std::to_string(kNames - 1 - i) +
                  ", float4(0, 0, 0, 0), 0xffffffff); }\n";
    source += "}\n";
    for (int i = 0; i < kNames; ++i) source += "technique10 t" + std::to_string(i) + " { }\n";
    ParsedEffect e;
    ASSERT_EQ(parse(source, e), "");
    EXPECT_EQ(e.numerics.size(), static_cast<size_t>(kNames));
    EXPECT_EQ(e.blends.size(), static_cast<size_t>(kNames));
    // One more than kNames: the technique t that holds all the passes comes before t0 to t99999.
    ASSERT_EQ(e.techniques.size(), static_cast<size_t>(kNames + 1));
    EXPECT_EQ(e.techniques[0].passes.size(), static_cast<size_t>(kNames));
    EXPECT_EQ(e.techniques[0].passes[0].blend.name, "b" + std::to_string(kNames - 1));

    const int lines = countLines(source);
    const struct {
        const char* what;
        std::string added;
        std::string expected;
    } repeats[] = {
        {"a variable", "float v0;\n",
         "test.fx(" + std::to_string(lines + 1) + ",7): error X3003: redefinition of 'v0'"},
        {"a state", "BlendState b7 { };\n",
         "test.fx(" + std::to_string(lines + 1) + ",12): error X3003: redefinition of 'b7'"},
        {"a technique", "technique10 t99999 { }\n",
         "test.fx(" + std::to_string(lines + 1) + ",13): error X3003: redefinition of technique 't99999'"},
    };
    for (const auto& r : repeats) {
        SCOPED_TRACE(r.what);
        ParsedEffect repeated;
        // Each case parses the full text again into an empty effect. The unextended text passed
        // above, so the added line is the only cause of an error.
        const std::string errors = parse(source + r.added, repeated);
        EXPECT_EQ(errors.substr(0, errors.find('\n')), r.expected);
    }
}

TEST(FxParser, MacrosExpandBeforeConstructsAreRead) {
    ParsedEffect e;
    // TAPS has to be 12 before the parser sees it, since an initialiser must be made of literals,
    // and ADDR has to be WRAP before the state value is looked up.
    ASSERT_EQ(parse("#define TAPS 12\n#define ADDR WRAP\nint taps = TAPS;\n"
                    "SamplerState s { AddressU = ADDR; };\n",
                    e),
              "");
    ASSERT_EQ(e.numerics.size(), 1u);
    EXPECT_EQ(e.numerics[0].initialValue, std::vector<double>{12});
    EXPECT_EQ(e.samplers[0].desc.AddressU, D3D10_TEXTURE_ADDRESS_WRAP);
}

}  // namespace
}  // namespace platform::fx
