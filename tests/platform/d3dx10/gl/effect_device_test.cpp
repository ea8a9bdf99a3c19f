// Covers the GL backend whole: gl/create_effect, gl/effect_build and gl/effect over core/.
// Effects on a real device: the program's effect, variables and passes by name, values that
// reach the shaders (matrices in the row-vector convention, initial values, textures), the
// states of the blocks, errors of the public call, and that nothing stays alive afterwards.
// Needs a display (./test.sh starts Xvfb); pixels are read back through a staging texture.
#include <d3dx10.h>
#include <platform_debug.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d10/effect_binding.h"
#include "tests/platform/d3d10/device_fixture.h"
#include "tests/support/temp_file.h"

namespace {

// The Direct3D tests' holder and pixel.
using d3d10test::Ref;
using d3d10test::Rgba;

// CTest runs every case in a process of its own, in parallel: the file name carries the
// process id, so that no case reads another's effect.
testsupport::TempFile writeEffect(const char* name, const std::string& text) {
    return testsupport::TempFile("d3dx10_" + std::to_string(static_cast<long>(getpid())) + "_" + name, text);
}

constexpr UINT kTargetSize = 64;  // the offscreen targets of these tests

// Full-screen quad at depth `quadDepth`, position only; passes draw it without culling
// (culling has its own cases below).
const char* const kQuadVS = R"(
float quadDepth = 0.5;
float4 QuadVS(float2 p : POSITION) : SV_Position { return float4(p, quadDepth, 1); }
RasterizerState noCull { CullMode = NONE; };
)";

// The device tests' window, device and swap chain, with a small target, the quad and an
// effect made from a file.
class EffectDeviceTest : public d3d10test::DeviceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DeviceTest::SetUp());
        D3D10_VIEWPORT smallViewport{0, 0, kTargetSize, kTargetSize, 0.0f, 1.0f};
        device->RSSetViewports(1, &smallViewport);
        makeTarget(target_);
        const float quad[] = {-1, -1, -1, 1, 1, -1, 1, 1};
        makeVertexBuffer(quadBuffer_, quad, sizeof(quad));
    }

    // The effect's objects go first; the device's fixture then checks that nothing is left.
    void TearDown() override {
        if (device.get()) device->ClearState();
        layout_.reset();
        effect_.reset();
        quadBuffer_.reset();
        depthView_.reset();
        depthTexture_.reset();
        for (Target* t : {&target_, &source_}) {
            t->shaderView.reset();
            t->renderView.reset();
            t->texture.reset();
        }
        DeviceTest::TearDown();
    }

    void makeTarget(Target& t) {
        DeviceTest::makeTarget(t, DXGI_FORMAT_R16G16B16A16_FLOAT, kTargetSize, kTargetSize);
    }
    void makeDepth(float clearDepth) {
        DeviceTest::makeDepth(depthTexture_, depthView_, kTargetSize, kTargetSize);
        device->ClearDepthStencilView(depthView_.get(), D3D10_CLEAR_DEPTH, clearDepth, 0);
    }

    // Compiles `source` (written to a file) with the program's arguments.
    HRESULT create(const std::string& source, std::string* errors = nullptr) {
        const testsupport::TempFile path = writeEffect("test.fx", source);
        Ref<ID3D10Blob> blob;
        HRESULT hr = D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0",
                                                 D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(), nullptr,
                                                 nullptr, &effect_, &blob, nullptr);
        if (blob.get() && errors) *errors = static_cast<const char*>(blob->GetBufferPointer());
        if (FAILED(hr) && blob.get()) ADD_FAILURE() << static_cast<const char*>(blob->GetBufferPointer());
        return hr;
    }

    // Binds `target_` (and the depth view if made), the quad's input, applies `pass` of
    // technique "t" and draws the quad.
    void drawQuad(const char* pass) {
        ID3D10EffectPass* p = effect_->GetTechniqueByName("t")->GetPassByName(pass);
        ASSERT_TRUE(p->IsValid()) << pass;
        D3D10_PASS_DESC desc;
        ASSERT_EQ(p->GetDesc(&desc), S_OK);
        D3D10_INPUT_ELEMENT_DESC element{
            "POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
        ASSERT_EQ(device->CreateInputLayout(&element, 1, desc.pIAInputSignature, desc.IAInputSignatureSize,
                                            &layout_),
                  S_OK);
        ID3D10RenderTargetView* rtv = target_.renderView.get();
        device->OMSetRenderTargets(1, &rtv, depthView_.get());
        ID3D10Buffer* vb = quadBuffer_.get();
        UINT stride = 8, offset = 0;
        device->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        device->IASetInputLayout(layout_.get());
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        ASSERT_EQ(p->Apply(0), S_OK);
        device->Draw(4, 0);
    }

    Rgba pixel(UINT x, UINT y) { return readBack(target_.texture.get())[y * kTargetSize + x]; }
    void clearTarget(Target& t, Rgba c) {
        const float color[4] = {c.r, c.g, c.b, c.a};
        device->ClearRenderTargetView(t.renderView.get(), color);
    }

    Ref<ID3D10Effect> effect_;
    Ref<ID3D10InputLayout> layout_;
    Ref<ID3D10Buffer> quadBuffer_;
    Ref<ID3D10Texture2D> depthTexture_;
    Ref<ID3D10DepthStencilView> depthView_;
    Target target_, source_;
};

void expectColor(const Rgba& actual, const Rgba& expected, float tolerance = 2e-3f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

// ---- the program's effect ----

TEST_F(EffectDeviceTest, ProgramEffectGivesTechniquePassesAndInputSignatures) {
    Ref<ID3D10Blob> errors;
    ASSERT_EQ(D3DX10CreateEffectFromFileA(PROGRAM_EFFECT_PATH, nullptr, nullptr, "fx_4_0",
                                          D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(), nullptr, nullptr,
                                          &effect_, &errors, nullptr),
              S_OK);
    EXPECT_EQ(errors.get(), nullptr);
    ID3D10EffectTechnique* tech = effect_->GetTechniqueByName("tech");
    ASSERT_TRUE(tech->IsValid());
    const char* names[] = {"p0", "p1", "p2"};
    for (UINT i = 0; i < 3; ++i) {
        D3D10_PASS_DESC desc;
        ASSERT_EQ(tech->GetPassByIndex(i)->GetDesc(&desc), S_OK);
        EXPECT_STREQ(desc.Name, names[i]);
        EXPECT_EQ(tech->GetPassByName(names[i]), tech->GetPassByIndex(i));
    }
    // Pass 0 takes the model vertices, pass 1 the quad's, as the program builds its layouts.
    D3D10_INPUT_ELEMENT_DESC model[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0}};
    D3D10_INPUT_ELEMENT_DESC quad[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0}};
    D3D10_PASS_DESC p0, p1;
    tech->GetPassByIndex(0)->GetDesc(&p0);
    tech->GetPassByIndex(1)->GetDesc(&p1);
    const auto* header = reinterpret_cast<const platform::gl::InputSignatureHeader*>(p0.pIAInputSignature);
    EXPECT_EQ(header->magic, platform::gl::kInputSignatureMagic);
    EXPECT_EQ(header->elementCount, 2u);
    Ref<ID3D10InputLayout> modelLayout, quadLayout;
    EXPECT_EQ(
        device->CreateInputLayout(model, 2, p0.pIAInputSignature, p0.IAInputSignatureSize, &modelLayout),
        S_OK);
    EXPECT_EQ(device->CreateInputLayout(quad, 2, p1.pIAInputSignature, p1.IAInputSignatureSize, &quadLayout),
              S_OK);

    // The file's initial values hold until set.
    float f = 0;
    int n = 0;
    EXPECT_EQ(effect_->GetVariableByName("specPower")->AsScalar()->GetFloat(&f), S_OK);
    EXPECT_EQ(f, 2.0f);
    EXPECT_EQ(effect_->GetVariableByName("blurUVCount")->AsScalar()->GetInt(&n), S_OK);
    EXPECT_EQ(n, 40);
    effect_->GetVariableByName("brightnessPower")->AsScalar()->GetFloat(&f);
    EXPECT_EQ(f, 10.0f);
    EXPECT_TRUE(effect_->GetVariableByName("tex")->AsShaderResource()->IsValid());
    EXPECT_TRUE(effect_->GetVariableByName("wvp")->AsMatrix()->IsValid());
    EXPECT_TRUE(effect_->GetVariableByName("blurUVUnit")->AsVector()->IsValid());
}

// Names that do not exist, and typed views of the wrong kind, are invalid objects whose calls
// fail and change nothing: never null.
TEST_F(EffectDeviceTest, MissingNamesGiveHarmlessInvalidObjects) {
    ASSERT_EQ(create(std::string(kQuadVS) + R"(
float level = 0.5;
float4 PS() : SV_Target { return level; }
technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL);
                         SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(noCull); } }
)"),
              S_OK);
    ID3D10EffectVariable* missing = effect_->GetVariableByName("nothing");
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsValid());
    EXPECT_EQ(missing->AsScalar()->SetFloat(1), E_FAIL);
    float m[16] = {};
    EXPECT_EQ(missing->AsMatrix()->SetMatrix(m), E_FAIL);
    EXPECT_EQ(missing->AsShaderResource()->SetResource(nullptr), E_FAIL);
    // A float is not a matrix or a vector.
    ID3D10EffectVariable* level = effect_->GetVariableByName("level");
    EXPECT_FALSE(level->AsMatrix()->IsValid());
    EXPECT_EQ(level->AsMatrix()->SetMatrix(m), E_FAIL);
    EXPECT_EQ(level->AsVector()->SetFloatVector(m), E_FAIL);
    float value = 0;
    level->AsScalar()->GetFloat(&value);
    EXPECT_EQ(value, 0.5f);

    ID3D10EffectTechnique* noTechnique = effect_->GetTechniqueByName("none");
    ASSERT_NE(noTechnique, nullptr);
    EXPECT_FALSE(noTechnique->IsValid());
    ID3D10EffectPass* noPass = noTechnique->GetPassByIndex(0);
    ASSERT_NE(noPass, nullptr);
    EXPECT_FALSE(noPass->IsValid());
    EXPECT_EQ(noPass->Apply(0), E_FAIL);
    D3D10_PASS_DESC desc;
    EXPECT_EQ(noPass->GetDesc(&desc), E_FAIL);
    EXPECT_FALSE(effect_->GetTechniqueByName("t")->GetPassByName("b")->IsValid());
    EXPECT_FALSE(effect_->GetTechniqueByName("t")->GetPassByIndex(1)->IsValid());

    // The effect still draws with its own value.
    drawQuad("a");
    expectColor(pixel(10, 10), {0.5f, 0.5f, 0.5f, 0.5f});
}

// ---- values reaching the shaders ----

// The initial value holds until set; a set value reaches the next Apply; SetInt on a float
// converts, as Direct3D's scalar variables do.
TEST_F(EffectDeviceTest, ScalarAndVectorValuesReachTheShader) {
    ASSERT_EQ(create(std::string(kQuadVS) + R"(
float4 colour = float4(0.25, 0.5, 0.75, 1);
float scale = 1;
int steps = 2;
float4 PS() : SV_Target { return colour * scale * (steps / 2.0); }
technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL);
                         SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(noCull); } }
)"),
              S_OK);
    drawQuad("a");
    expectColor(pixel(5, 5), {0.25f, 0.5f, 0.75f, 1});
    float half[4] = {0.125f, 0.25f, 0.375f, 0.5f};
    ASSERT_EQ(effect_->GetVariableByName("colour")->AsVector()->SetFloatVector(half), S_OK);
    ASSERT_EQ(effect_->GetVariableByName("scale")->AsScalar()->SetInt(2), S_OK);
    ASSERT_EQ(effect_->GetVariableByName("steps")->AsScalar()->SetFloat(1.0f), S_OK);
    drawQuad("a");
    expectColor(pixel(5, 5), {0.125f, 0.25f, 0.375f, 0.5f});
}

struct MatrixCase {
    const char* name;
    const char* declaration;
};

class EffectMatrix : public EffectDeviceTest, public ::testing::WithParamInterface<MatrixCase> {};

// SetMatrix takes the row-vector matrix of D3DX: mul(float4(p, 1), m) must give p x M, whatever
// packing the shader declares. A small triangle at the origin moved by the translation
// (0.5, -0.5) lands at three quarters of the width and height (y runs downward in the target).
TEST_P(EffectMatrix, SetMatrixMovesVertexWhereRowVectorProductPutsIt) {
    ASSERT_EQ(create(std::string(GetParam().declaration) + R"(
RasterizerState noCull { CullMode = NONE; };
float4 VS(float2 p : POSITION) : SV_Position { return mul(float4(p * 0.1, 0.5, 1), m); }
float4 PS() : SV_Target { return float4(1, 0, 0, 1); }
technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, VS())); SetGeometryShader(NULL);
                         SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(noCull); } }
)"),
              S_OK);
    D3DXMATRIX scale(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), move, m;
    scale._11 = 2.0f;  // not symmetric with the translation: a transposed store would show
    D3DXMatrixTranslation(&move, 0.5f, -0.5f, 0);
    D3DXMatrixMultiply(&m, &scale, &move);
    ASSERT_EQ(effect_->GetVariableByName("m")->AsMatrix()->SetMatrix(m), S_OK);
    clearTarget(target_, {0, 0, 0, 0});
    drawQuad("a");
    std::vector<Rgba> pixels = readBack(target_.texture.get());
    auto at = [&](UINT x, UINT y) { return pixels[y * kTargetSize + x]; };
    expectColor(at(kTargetSize * 3 / 4, kTargetSize * 3 / 4), {1, 0, 0, 1});
    expectColor(at(kTargetSize / 2, kTargetSize / 2), {0, 0, 0, 0});
    expectColor(at(kTargetSize * 3 / 4, kTargetSize / 4), {0, 0, 0, 0});
    // x spans 0.5 +- 0.2 (scaled by 2): pixels 41.6 to 54.4; y spans -0.5 +- 0.1: rows 44.8
    // to 51.2. Wider than tall.
    expectColor(at(53, 48), {1, 0, 0, 1});
    expectColor(at(48, 54), {0, 0, 0, 0});
    float back[16];
    ASSERT_EQ(effect_->GetVariableByName("m")->AsMatrix()->GetMatrix(back), S_OK);
    EXPECT_EQ(std::memcmp(back, static_cast<float*>(m), sizeof(back)), 0);
}

const MatrixCase kMatrixCases[] = {
    {"DefaultPacking", "float4x4 m;\n"},
    {"ColumnMajor", "column_major float4x4 m;\n"},
    {"RowMajor", "row_major float4x4 m;\n"},
    {"InNamedBuffer", "cbuffer transforms { float4x4 m; };\n"},
};
INSTANTIATE_TEST_SUITE_P(Packing, EffectMatrix, ::testing::ValuesIn(kMatrixCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A texture set with SetResource is sampled with the sampler the shader names.
TEST_F(EffectDeviceTest, TextureVariableIsSampled) {
    ASSERT_EQ(create(std::string(kQuadVS) + R"(
Texture2D tex;
SamplerState pointClamp { Filter = MIN_MAG_MIP_POINT; AddressU = CLAMP; AddressV = CLAMP; };
float4 PS(float4 p : SV_Position) : SV_Target { return tex.Sample(pointClamp, p.xy / 64.0) * 0.5; }
technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL);
                         SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(noCull); } }
)"),
              S_OK);
    makeTarget(source_);
    clearTarget(source_, {0.5f, 1.0f, 0.25f, 1.0f});
    ASSERT_EQ(effect_->GetVariableByName("tex")->AsShaderResource()->SetResource(source_.shaderView.get()),
              S_OK);
    drawQuad("a");
    expectColor(pixel(20, 40), {0.25f, 0.5f, 0.125f, 0.5f});
}

// ---- states of the blocks ----

const char* const kStateEffect = R"(
float4 colour;
float4 PS() : SV_Target { return colour; }
BlendState add { BlendEnable[0] = TRUE; SrcBlend = ONE; DestBlend = ONE; BlendOp = ADD;
                 SrcBlendAlpha = ZERO; DestBlendAlpha = ONE; BlendOpAlpha = ADD; };
BlendState alpha { BlendEnable[0] = TRUE; SrcBlend = SRC_ALPHA; DestBlend = INV_SRC_ALPHA;
                   SrcBlendAlpha = ONE; DestBlendAlpha = ZERO; };
BlendState redOnly { BlendEnable[0] = FALSE; RenderTargetWriteMask[0] = 0x01; };
DepthStencilState less { DepthEnable = TRUE; DepthWriteMask = ALL; DepthFunc = LESS; };
DepthStencilState off { DepthEnable = FALSE; };
RasterizerState both { CullMode = NONE; };
RasterizerState back { CullMode = BACK; };
RasterizerState front { CullMode = FRONT; };
RasterizerState frontCcwBack { CullMode = BACK; FrontCounterClockwise = TRUE; };
// A pass drawing the quad with PS and the given blend, depth-stencil and rasterizer blocks.
#define QUAD_PASS(name, blend, depth, rasterizer) pass name { \
    SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL); \
    SetPixelShader(CompileShader(ps_4_0, PS())); SetBlendState(blend, float4(0, 0, 0, 0), 0xFFFFFFFF); \
    SetDepthStencilState(depth, 0); SetRasterizerState(rasterizer); }
technique10 t {
  QUAD_PASS(add, add, off, both)
  QUAD_PASS(alpha, alpha, off, both)
  QUAD_PASS(redOnly, redOnly, off, both)
  QUAD_PASS(depthLess, NULL, less, both)
  QUAD_PASS(depthOff, NULL, off, both)
  QUAD_PASS(cullBack, NULL, off, back)
  QUAD_PASS(cullFront, NULL, off, front)
  QUAD_PASS(cullBackCcw, NULL, off, frontCcwBack)
}
)";

struct StateCase {
    const char* name;
    const char* pass;
    float quadDepth;  // the depth buffer holds 0.5
    Rgba clear;
    Rgba output;
    Rgba expected;
};

class EffectState : public EffectDeviceTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(EffectState, DrawsAsTheBlockSays) {
    const StateCase& c = GetParam();
    ASSERT_EQ(create(std::string(kQuadVS) + kStateEffect), S_OK);
    makeDepth(0.5f);
    clearTarget(target_, c.clear);
    effect_->GetVariableByName("quadDepth")->AsScalar()->SetFloat(c.quadDepth);
    float colour[4] = {c.output.r, c.output.g, c.output.b, c.output.a};
    effect_->GetVariableByName("colour")->AsVector()->SetFloatVector(colour);
    drawQuad(c.pass);
    expectColor(pixel(32, 32), c.expected);
}

const StateCase kStateCases[] = {
    // ONE + ONE on colour; alpha keeps the destination (ZERO, ONE).
    {"AdditiveBlend",
     "add",
     0.5f,
     {0.25f, 0.25f, 0.25f, 1},
     {0.5f, 0.125f, 0, 0.5f},
     {0.75f, 0.375f, 0.25f, 1}},
    // SRC_ALPHA / INV_SRC_ALPHA with alpha 0.25: 0.25 * src + 0.75 * dest; alpha ONE, ZERO.
    {"AlphaBlend", "alpha", 0.5f, {0, 0, 1, 1}, {1, 0, 0, 0.25f}, {0.25f, 0, 0.75f, 0.25f}},
    {"WriteMask", "redOnly", 0.5f, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 0, 0, 0}},
    // LESS against 0.5: nearer passes, farther does not.
    {"DepthNearerPasses", "depthLess", 0.25f, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}},
    {"DepthFartherFails", "depthLess", 0.75f, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}},
    {"DepthDisabled", "depthOff", 0.75f, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}},
    // The quad (-1,-1), (-1,1), (1,-1), (1,1) as a strip runs clockwise on the screen: front
    // facing in Direct3D 10 by default, back facing when FrontCounterClockwise is set.
    {"ClockwiseIsFrontWhenBackCulled", "cullBack", 0.5f, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"ClockwiseCulledAsFront", "cullFront", 0.5f, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}},
    {"ClockwiseIsBackWhenCounterClockwiseIsFront",
     "cullBackCcw",
     0.5f,
     {0, 0, 0, 0},
     {1, 1, 1, 1},
     {0, 0, 0, 0}},
};
INSTANTIATE_TEST_SUITE_P(Blocks, EffectState, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- errors of the public call ----

TEST_F(EffectDeviceTest, CompileErrorComesBackAsTextNamingFileLineAndColumn) {
    const testsupport::TempFile path = writeEffect(
        "broken.fx",
        std::string(kQuadVS) +
            "float4 PS() : SV_Target\n{\n    return colour;\n}\n"
            "technique10 t { pass a { SetVertexShader(CompileShader(vs_4_0, QuadVS())); SetGeometryShader(NULL);\n"
            "  SetPixelShader(CompileShader(ps_4_0, PS())); SetRasterizerState(noCull); } }\n");
    Ref<ID3D10Blob> errors;
    HRESULT result = S_OK;
    HRESULT hr =
        D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0", D3D10_SHADER_ENABLE_STRICTNESS,
                                    0, device.get(), nullptr, nullptr, &effect_, &errors, &result);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(result, hr);
    EXPECT_EQ(effect_.get(), nullptr);
    ASSERT_NE(errors.get(), nullptr);
    std::string text(static_cast<const char*>(errors->GetBufferPointer()));
    EXPECT_EQ(errors->GetBufferSize(), text.size() + 1);  // zero-terminated
    // kQuadVS takes lines 1 to 4 (it starts with a line break): "return colour;" is line 7.
    EXPECT_EQ(text.rfind(path.path() + "(7,12): error X3004: undeclared identifier 'colour'", 0), 0u) << text;
}

TEST_F(EffectDeviceTest, MissingFileFailsWithoutBlob) {
    Ref<ID3D10Blob> errors;
    HRESULT hr = D3DX10CreateEffectFromFileA("no-such-effect.fx", nullptr, nullptr, "fx_4_0",
                                             D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(), nullptr,
                                             nullptr, &effect_, &errors, nullptr);
    EXPECT_EQ(hr, D3D10_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(effect_.get(), nullptr);
    EXPECT_EQ(errors.get(), nullptr);
}

TEST_F(EffectDeviceTest, UnsupportedArgumentsFail) {
    const testsupport::TempFile path = writeEffect("args.fx", std::string(kQuadVS));
    Ref<ID3D10Blob> errors;
    EXPECT_EQ(D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_5_0", 0, 0, device.get(),
                                          nullptr, nullptr, &effect_, &errors, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0",
                                          D3D10_SHADER_PACK_MATRIX_ROW_MAJOR, 0, device.get(), nullptr,
                                          nullptr, &effect_, &errors, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(D3DX10CreateEffectFromFileA(path.c_str(), nullptr, nullptr, "fx_4_0", 0, 1, device.get(),
                                          nullptr, nullptr, &effect_, &errors, nullptr),
              E_INVALIDARG);
    EXPECT_EQ(effect_.get(), nullptr);
}

// The effect holds the view it was given until it is replaced or the effect goes (TearDown
// then proves that both went).
TEST_F(EffectDeviceTest, ShaderResourceIsHeldUntilReplaced) {
    ASSERT_EQ(create(std::string(kQuadVS) + "Texture2D tex;\n"), S_OK);
    makeTarget(source_);
    ID3D10EffectShaderResourceVariable* tex = effect_->GetVariableByName("tex")->AsShaderResource();
    ASSERT_EQ(tex->SetResource(source_.shaderView.get()), S_OK);
    ID3D10ShaderResourceView* view = source_.shaderView.get();
    view->AddRef();
    EXPECT_EQ(view->Release(), 2u);  // ours and the effect's
    ASSERT_EQ(tex->SetResource(nullptr), S_OK);
    view->AddRef();
    EXPECT_EQ(view->Release(), 1u);
}

}  // namespace
