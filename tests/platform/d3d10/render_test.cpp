// Covers several files: context.cpp above all, with texture_2d.cpp, output_view.cpp,
// shader_resource_view.cpp, input_layout.cpp and gl_state_cache.cpp under it.
// Clears, draws, render-target routing, pipeline state and the hazard rule, read back through
// staging textures as the program's tests would on Direct3D 10.
#include <cmath>
#include <cstdlib>
#include <string>

#include "device_fixture.h"
#include "platform/d3d10/default_states.h"

namespace d3d10test {
namespace {

// Just under one step of an 8-bit channel (1/255 is about 0.00392, 1/256 about 0.00391), so a
// result that is off by a whole step fails while small float rounding passes.
constexpr float kTolerance = 1.0f / 256.0f;

// Compares the channels one by one with non-fatal checks, so a wrong pixel reports every bad
// channel and the test goes on to its other pixels. `where` names the pixel or the case in the
// failure text.
void expectColor(const Rgba& actual, const Rgba& expected, const char* where) {
    EXPECT_NEAR(actual.r, expected.r, kTolerance) << where;
    EXPECT_NEAR(actual.g, expected.g, kTolerance) << where;
    EXPECT_NEAR(actual.b, expected.b, kTolerance) << where;
    EXPECT_NEAR(actual.a, expected.a, kTolerance) << where;
}

// Two triangles over [x0, x1] x [y0, y1] in clip space, both clockwise on the screen (the
// Direct3D front face).
std::vector<ColorVertex> rectangle(float x0, float y0, float x1, float y1, float z, Rgba c) {
    // Only x and y vary between the corners; z and the colour are captured, so the whole rectangle
    // is flat in depth and colour.
    auto v = [&](float x, float y) { return ColorVertex{{x, y, z}, {c.r, c.g, c.b, c.a}}; };
    // The first triangle goes bottom left, top left, top right and the second bottom left, top
    // right, bottom right. The two ends of the diagonal are repeated so that the six vertices form
    // a plain triangle list without an index buffer.
    return {v(x0, y0), v(x0, y1), v(x1, y1), v(x0, y0), v(x1, y1), v(x1, y0)};
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after each hit, not after its end, so overlapping hits
    // count as well: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// MRTVIEWER_DEBUG_LAYER, which turns the layer's notes on when it is "1", set to `value` (unset
// for null) for the life of the guard, whatever the environment the tests were started in, and
// the previous setting back after it.
class DebugLayerSetting {
public:
    // Saves the present setting and then replaces it. The tests create the guard before the calls
    // whose notes they count.
    explicit DebugLayerSetting(const char* value) {
        // The text is copied into previous_ before set() runs, because a later setenv or unsetenv
        // may invalidate the pointer that getenv returned.
        if (const char* previous = std::getenv(kName)) previous_ = previous, hadValue_ = true;
        set(value);
    }
    // Unsets the variable again if it was not there at construction, which is different from
    // setting it to an empty string.
    ~DebugLayerSetting() { set(hadValue_ ? previous_.c_str() : nullptr); }
    // A copy would restore the environment a second time, at the end of its own life, perhaps over
    // a newer setting.
    DebugLayerSetting(const DebugLayerSetting&) = delete;
    DebugLayerSetting& operator=(const DebugLayerSetting&) = delete;

private:
    static constexpr const char* kName = "MRTVIEWER_DEBUG_LAYER";
    static void set(const char* value) {
        // The last argument asks setenv to overwrite; with 0 a value already in the environment
        // would stay and the guard would have no effect.
        if (value) setenv(kName, value, 1);
        else unsetenv(kName);
    }
    std::string previous_;
    // Tells an unset variable from one set to an empty string, since previous_ is empty in both
    // cases.
    bool hadValue_ = false;
};

// The tests hand &kBlack.r and its like to ClearRenderTargetView as a FLOAT[4], so these constants
// rely on Rgba holding r, g, b and a as four consecutive floats in that order.
const Rgba kRed{1, 0, 0, 1};
const Rgba kGreen{0, 1, 0, 1};
const Rgba kGray{0.2f, 0.2f, 0.2f, 1};
const Rgba kBlack{0, 0, 0, 1};

// Adds to the device fixture what a sampling pass needs: a textured program and a quad with its
// input layout. The parameterized fixtures below derive from it, so each of their cases starts
// from a fresh set as well.
class RenderTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function. Without this check
        // the lines below would go on to build a pass and buffers on a device that may not exist.
        if (HasFatalFailure()) return;
        texturedPass = new GlslPass(kTexturedVS, kTexturedFS);
        makeQuad(quadInput, quadBuffer);
    }
    // GoogleTest calls this even when SetUp failed, so texturedPass may still be null here, and
    // deleting null does nothing. The objects go before the base TearDown, while the device they
    // were made with is still there.
    void TearDown() override {
        delete texturedPass;
        quadInput.reset();
        quadBuffer.reset();
        DeviceTest::TearDown();
    }
    // Draws the quad sampling whatever is bound at texture unit 0.
    void drawTexturedQuad() {
        // Sets the whole input side itself and leaves the render target, the viewport and texture
        // unit 0 to the caller. It can therefore follow drawColored or another pass without
        // inheriting that pass's vertex buffer or layout.
        ID3D10Buffer* buffers[] = {quadBuffer.get()};
        UINT stride = sizeof(QuadVertex);
        UINT offset = 0;
        device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        device->IASetInputLayout(quadInput.get());
        // The topology stays on the device between draws, and other tests here use triangle lists.
        // The four vertices cover the quad only when read as a strip of two triangles.
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        platform::gl::setProgramPipeline(device.get(), texturedPass->pipeline());
        device->Draw(4, 0);
    }

    // Owned by the fixture: made in SetUp, deleted in TearDown. It stays null if the base SetUp
    // failed.
    GlslPass* texturedPass = nullptr;
    Ref<ID3D10InputLayout> quadInput;
    Ref<ID3D10Buffer> quadBuffer;
};

// An OpenGL clear obeys the colour mask, the depth mask and the scissor test, whereas a Direct3D
// 10 clear ignores all pipeline state. The test sets all three against the clear and expects every
// pixel and depth value to change anyway.
TEST_F(RenderTest, ClearFillsTheWholeViewWhateverTheStateSays) {
    Target target;
    makeTarget(target);
    Ref<ID3D10Texture2D> depth;
    Ref<ID3D10DepthStencilView> depthView;
    makeDepth(depth, depthView);
    // States under which a draw would write nothing.
    D3D10_BLEND_DESC blend = platform::gl::defaultBlendDesc();
    // Every slot's mask is cleared, not only slot 0's, so the result does not depend on which
    // slot's mask a clear might pick up.
    for (UINT8& mask : blend.RenderTargetWriteMask) mask = 0;
    platform::gl::setBlendState(device.get(), &blend, nullptr, D3D10_DEFAULT_SAMPLE_MASK);
    D3D10_DEPTH_STENCIL_DESC depthState = platform::gl::defaultDepthStencilDesc();
    depthState.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
    platform::gl::setDepthStencilState(device.get(), &depthState, 0);
    D3D10_RASTERIZER_DESC raster = platform::gl::defaultRasterizerDesc();
    // No scissor rectangle is set in this test. The scissor cases below show that with the test on
    // and no rectangle given since ClearState, a draw reaches no pixel.
    raster.ScissorEnable = TRUE;
    platform::gl::setRasterizerState(device.get(), &raster);

    const FLOAT color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Neither view is bound with OMSetRenderTargets here: a clear names its view directly and must
    // work without any output binding.
    device->ClearRenderTargetView(target.renderView.get(), color);
    device->ClearDepthStencilView(depthView.get(), D3D10_CLEAR_DEPTH, 0.5f, 0);

    std::vector<Rgba> pixels = readBack(target.texture.get());
    size_t wrong = 0;
    // Each bad pixel adds one to the count, so a broken clear gives a single failure with a total
    // instead of one message per pixel. The comparison is exact because 0.25, 0.5, 0.75 and 1 have
    // exact float values.
    for (const Rgba& p : pixels) wrong += p.r != 0.25f || p.g != 0.5f || p.b != 0.75f || p.a != 1.0f;
    EXPECT_EQ(wrong, 0u);
    std::vector<float> depths = readDepth(depth.get());
    wrong = 0;
    for (float d : depths) wrong += d != 0.5f;
    EXPECT_EQ(wrong, 0u);
}

// Clip y = +1 is the top of the image, which is row 0 of the render target.
TEST_F(RenderTest, DrawIntoTheBackBufferPutsClipSpaceTopAtRowZero) {
    Ref<ID3D10Texture2D> backBuffer;
    // GetBuffer hands out a counted reference through the out pointer, which the Ref then owns and
    // releases at the end of the test.
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
    Ref<ID3D10RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backView), S_OK);
    const FLOAT gray[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    device->ClearRenderTargetView(backView.get(), gray);
    ID3D10RenderTargetView* views[] = {backView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    // Clip y from 0 to 1 covers rows 0 to 399 of 800. The centre of row 399 is at y = 1 - 2 *
    // 399.5 / 800 = 0.00125, just inside, and that of row 400 is at -0.00125, just outside. The
    // checks on both rows catch a flipped image as well as a shift by one row.
    drawColored(rectangle(-1, 0, 1, 1, 0.5f, kRed));

    std::vector<Rgba> pixels = readBack(backBuffer.get());
    expectColor(pixel(pixels, 400, 0), kRed, "row 0");
    expectColor(pixel(pixels, 10, 399), kRed, "last row of the top half");
    expectColor(pixel(pixels, 10, 400), kGray, "first row of the bottom half");
    expectColor(pixel(pixels, 790, 799), kGray, "last row");
}

// Each argument of the indexed draw must count for the right picture: skipping the wrong indices,
// dropping the base vertex or reading the indices with the wrong width changes at least one of the
// two probed pixels.
TEST_F(RenderTest, DrawIndexedUsesStartIndexBaseVertexAnd32BitIndices) {
    Target target;
    makeTarget(target);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    // Vertices 0-3 are never drawn; base vertex 4 reaches the right half's corners.
    std::vector<ColorVertex> vertices = rectangle(-1, -1, 0, 1, 0.5f, kRed);
    // Cutting the red rectangle to four vertices puts the first green one at position 4, which is
    // the base vertex passed to DrawIndexed.
    vertices.resize(4);
    for (const ColorVertex& v : rectangle(0, -1, 1, 1, 0.5f, kGreen)) vertices.push_back(v);
    // The first three entries are skipped by the start index. The draw then reads 0 to 5, and
    // adding the base vertex 4 gives vertices 4 to 9, the six green ones.
    const UINT indices[] = {0, 1, 2, 0, 1, 2, 3, 4, 5};
    Ref<ID3D10Buffer> vertexBuffer;
    makeVertexBuffer(vertexBuffer, vertices.data(), static_cast<UINT>(vertices.size() * sizeof(ColorVertex)));
    D3D10_BUFFER_DESC indexDesc{sizeof indices, D3D10_USAGE_DEFAULT, D3D10_BIND_INDEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA indexData{indices, 0, 0};
    Ref<ID3D10Buffer> indexBuffer;
    ASSERT_EQ(device->CreateBuffer(&indexDesc, &indexData, &indexBuffer), S_OK);

    ID3D10Buffer* buffers[] = {vertexBuffer.get()};
    UINT stride = sizeof(ColorVertex);
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    device->IASetIndexBuffer(indexBuffer.get(), DXGI_FORMAT_R32_UINT, 0);
    device->IASetInputLayout(colorInput.get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    platform::gl::setProgramPipeline(device.get(), colorPass->pipeline());
    // The arguments are index count, start index and base vertex. If the start index were ignored,
    // the draw would read 0, 1, 2, 0, 1, 2 and cover only the upper left triangle. Pixel (600,
    // 400) lies just below the diagonal, in the second triangle, and would stay black.
    device->DrawIndexed(6, 3, 4);

    std::vector<Rgba> pixels = readBack(target.texture.get());
    expectColor(pixel(pixels, 200, 400), kBlack, "left half");
    expectColor(pixel(pixels, 600, 400), kGreen, "right half");
}

// Without an input layout the vertex shader has only SV_VertexID; the indices still come from
// the bound index buffer.
TEST_F(RenderTest, DrawIndexedWithoutInputLayoutReadsTheIndexBuffer) {
    // The corners come from a table indexed by gl_VertexID, so no vertex buffer is needed. In an
    // indexed draw gl_VertexID is the value read from the index buffer, and the six corners cover
    // the right half clockwise.
    static const char* const kVertexIdVS = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vertexColor;
const vec2 kCorners[6] = vec2[](vec2(0, -1), vec2(0, 1), vec2(1, 1), vec2(0, -1), vec2(1, 1), vec2(1, -1));
void main() { gl_Position = vec4(kCorners[gl_VertexID % 6], 0.5, 1.0); vertexColor = vec4(0, 1, 0, 1); }
)";
    GlslPass vertexIdPass(kVertexIdVS, kColorFS);
    Target target;
    makeTarget(target);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    const unsigned short indices[] = {0, 1, 2, 3, 4, 5};
    D3D10_BUFFER_DESC indexDesc{sizeof indices, D3D10_USAGE_DEFAULT, D3D10_BIND_INDEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA indexData{indices, 0, 0};
    Ref<ID3D10Buffer> indexBuffer;
    ASSERT_EQ(device->CreateBuffer(&indexDesc, &indexData, &indexBuffer), S_OK);

    // The layout is taken off explicitly, since the device keeps whichever layout was set last and
    // the case under test is a draw with none.
    device->IASetInputLayout(nullptr);
    // These are 16-bit indices, matching the unsigned short array; the test above covers the
    // 32-bit format.
    device->IASetIndexBuffer(indexBuffer.get(), DXGI_FORMAT_R16_UINT, 0);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    platform::gl::setProgramPipeline(device.get(), vertexIdPass.pipeline());
    device->DrawIndexed(6, 0, 0);

    std::vector<Rgba> pixels = readBack(target.texture.get());
    expectColor(pixel(pixels, 200, 400), kBlack, "left half");
    expectColor(pixel(pixels, 600, 400), kGreen, "right half");
    // vertexIdPass is a local and is destroyed when the test body ends, before TearDown, so its
    // pipeline is taken off the device first.
    platform::gl::setProgramPipeline(device.get(), 0);
}

TEST_F(RenderTest, OnePassWritesTwoRenderTargets) {
    Target first;
    Target second;
    makeTarget(first);
    makeTarget(second);
    device->ClearRenderTargetView(first.renderView.get(), &kBlack.r);
    device->ClearRenderTargetView(second.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {first.renderView.get(), second.renderView.get()};
    device->OMSetRenderTargets(2, views, nullptr);
    // Red and blue differ, so the swizzled copy in slot 1 cannot be mistaken for the colour of
    // slot 0, and a draw that sent the same output to both targets would fail.
    drawColored(rectangle(-1, -1, 1, 1, 0.5f, {1.0f, 0.5f, 0.25f, 1.0f}));

    // Slot 0 gets the colour, slot 1 its bgra swizzle (see kColorFS).
    expectColor(pixel(readBack(first.texture.get()), 400, 400), {1.0f, 0.5f, 0.25f, 1.0f}, "slot 0");
    expectColor(pixel(readBack(second.texture.get()), 400, 400), {0.25f, 0.5f, 1.0f, 1.0f}, "slot 1");
}

// A target rendered in one pass and sampled by the program's quad in the next keeps its top.
TEST_F(RenderTest, RenderedTextureSampledInTheNextPassKeepsRowZeroAtTheTop) {
    Target rendered;
    Target output;
    makeTarget(rendered);
    makeTarget(output);
    device->ClearRenderTargetView(rendered.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* first[] = {rendered.renderView.get()};
    device->OMSetRenderTargets(1, first, nullptr);
    // Clip y from 0.5 to 1 is rows 0 to 199 of 800, so the probes at rows 150 and 250 lie on
    // either side of the edge. An image flipped between the passes would show red at row 799
    // instead.
    drawColored(rectangle(-1, 0.5f, 1, 1, 0.5f, kRed));  // the top quarter

    ID3D10RenderTargetView* second[] = {output.renderView.get()};
    // This must come before the shader resource is bound. While `rendered` is still an output,
    // binding it for reading would put null in unit 0 and the quad would sample black.
    device->OMSetRenderTargets(1, second, nullptr);
    platform::gl::setShaderResource(device.get(), 0, rendered.shaderView.get());
    drawTexturedQuad();

    std::vector<Rgba> pixels = readBack(output.texture.get());
    expectColor(pixel(pixels, 400, 0), kRed, "row 0");
    expectColor(pixel(pixels, 400, 150), kRed, "inside the top quarter");
    expectColor(pixel(pixels, 400, 250), kBlack, "below the top quarter");
    expectColor(pixel(pixels, 400, 799), kBlack, "last row");
}

// Row 0 of a texture's initial data is its top row when sampled (v = 0).
TEST_F(RenderTest, InitialDataRowZeroIsSampledAtTheTop) {
    const UINT size = 4;
    unsigned char texels[size * size * 4];
    for (UINT i = 0; i < size * size; ++i) {
        // The first `size` texels in memory are row 0, which is green; the other three rows are
        // blue. Stretched over 800 rows, the green texel row covers rows 0 to 199, so the probes
        // at rows 10 and 790 stay well clear of the border.
        bool top = i < size;
        const unsigned char rgba[4] = {0, static_cast<unsigned char>(top ? 255 : 0),
                                       static_cast<unsigned char>(top ? 0 : 255), 255};
        std::copy(rgba, rgba + 4, texels + i * 4);
    }
    // One mip level, one array slice and one sample. An immutable texture cannot be written after
    // creation, so the texels have to be passed to CreateTexture2D.
    D3D10_TEXTURE2D_DESC desc{size,
                              size,
                              1,
                              1,
                              DXGI_FORMAT_R8G8B8A8_UNORM,
                              {1, 0},
                              D3D10_USAGE_IMMUTABLE,
                              D3D10_BIND_SHADER_RESOURCE,
                              0,
                              0};
    // The pitch is the distance in bytes from one row to the next: 4 texels of 4 bytes, 16 in all,
    // with no padding.
    D3D10_SUBRESOURCE_DATA data{texels, size * 4, 0};
    Ref<ID3D10Texture2D> texture;
    ASSERT_EQ(device->CreateTexture2D(&desc, &data, &texture), S_OK);
    Ref<ID3D10ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(texture.get(), nullptr, &view), S_OK);
    Target output;
    makeTarget(output);
    ID3D10RenderTargetView* views[] = {output.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    platform::gl::setShaderResource(device.get(), 0, view.get());
    drawTexturedQuad();

    std::vector<Rgba> pixels = readBack(output.texture.get());
    expectColor(pixel(pixels, 400, 10), kGreen, "top");
    expectColor(pixel(pixels, 400, 790), {0, 0, 1, 1}, "bottom");
}

// One depth state with the colour and the stored depth that must be left. Both are checked because
// a state can keep the right surface and still write the wrong depth.
struct DepthCase {
    const char* name;
    BOOL enable;
    D3D10_DEPTH_WRITE_MASK writeMask;
    D3D10_COMPARISON_FUNC func;
    float clearDepth;
    Rgba expectedColor;  // after drawing near green (z 0.2), then far red (z 0.8)
    float expectedDepth;
};

class DepthTest : public RenderTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, DepthStateDecidesWhichSurfaceStays) {
    const DepthCase& c = GetParam();
    Target target;
    makeTarget(target);
    Ref<ID3D10Texture2D> depth;
    Ref<ID3D10DepthStencilView> depthView;
    makeDepth(depth, depthView);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    device->ClearDepthStencilView(depthView.get(), D3D10_CLEAR_DEPTH, c.clearDepth, 0);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, depthView.get());
    D3D10_DEPTH_STENCIL_DESC state = platform::gl::defaultDepthStencilDesc();
    state.DepthEnable = c.enable;
    state.DepthWriteMask = c.writeMask;
    state.DepthFunc = c.func;
    platform::gl::setDepthStencilState(device.get(), &state, 0);
    // The near surface goes first, so draw order and depth order disagree: red can only win by
    // being drawn last with nothing to stop it, or by a comparison that prefers the greater depth.
    drawColored(rectangle(-1, -1, 1, 1, 0.2f, kGreen));
    drawColored(rectangle(-1, -1, 1, 1, 0.8f, kRed));

    expectColor(pixel(readBack(target.texture.get()), 400, 400), c.expectedColor, c.name);
    // Clip z with w = 1 must reach the depth buffer unchanged, as Direct3D's 0 to 1 range has it.
    // OpenGL's default range of -1 to 1 would store (0.2 + 1) / 2 = 0.6 instead of 0.2.
    EXPECT_FLOAT_EQ(readDepth(depth.get())[400 * kSize + 400], c.expectedDepth) << c.name;
}

// With "default less" green stores 0.2 and red fails 0.8 < 0.2. With "greater" both pass, 0.2 > 0
// and then 0.8 > 0.2. With "disabled" nothing is tested or stored, so red stays and depth keeps
// its clear value. With "no writes" red is still compared with 1.0 and passes, leaving depth at
// 1.0.
INSTANTIATE_TEST_SUITE_P(States, DepthTest,
                         ::testing::Values(DepthCase{"default less", TRUE, D3D10_DEPTH_WRITE_MASK_ALL,
                                                     D3D10_COMPARISON_LESS, 1.0f, kGreen, 0.2f},
                                           DepthCase{"greater", TRUE, D3D10_DEPTH_WRITE_MASK_ALL,
                                                     D3D10_COMPARISON_GREATER, 0.0f, kRed, 0.8f},
                                           DepthCase{"disabled", FALSE, D3D10_DEPTH_WRITE_MASK_ALL,
                                                     D3D10_COMPARISON_LESS, 1.0f, kRed, 1.0f},
                                           DepthCase{"no writes", TRUE, D3D10_DEPTH_WRITE_MASK_ZERO,
                                                     D3D10_COMPARISON_LESS, 1.0f, kRed, 1.0f}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in the name
                             // of a parameterized case, so "default less" becomes "default_less".
                             // The failure messages keep the name with its space.
                             std::string name = info.param.name;
                             for (char& ch : name) ch = ch == ' ' ? '_' : ch;
                             return name;
                         });

// One blend state and the pixel it must give. The same factors and operation serve colour and
// alpha, so the expected alpha follows the same formula as the other channels.
struct BlendCase {
    const char* name;
    BOOL enable;
    D3D10_BLEND src, dest;
    D3D10_BLEND_OP op;
    UINT8 writeMask;
    Rgba expected;  // drawing (1, 0, 0, 0.25) over (0, 0, 1, 1)
};

class BlendTest : public RenderTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, BlendStateCombinesSourceAndTarget) {
    const BlendCase& c = GetParam();
    Target target;
    makeTarget(target);
    const FLOAT blue[4] = {0, 0, 1, 1};
    device->ClearRenderTargetView(target.renderView.get(), blue);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    D3D10_BLEND_DESC blend = platform::gl::defaultBlendDesc();
    blend.BlendEnable[0] = c.enable;
    blend.SrcBlend = blend.SrcBlendAlpha = c.src;
    blend.DestBlend = blend.DestBlendAlpha = c.dest;
    blend.BlendOp = blend.BlendOpAlpha = c.op;
    blend.RenderTargetWriteMask[0] = c.writeMask;
    // Only the blend_factor case reads this value: 0.5 * (1, 0, 0, 0.25) gives (0.5, 0, 0, 0.125).
    // It is passed in every case to keep the calls alike.
    const FLOAT factor[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    platform::gl::setBlendState(device.get(), &blend, factor, D3D10_DEFAULT_SAMPLE_MASK);
    drawColored(rectangle(-1, -1, 1, 1, 0.5f, {1, 0, 0, 0.25f}));

    expectColor(pixel(readBack(target.texture.get()), 400, 400), c.expected, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    States, BlendTest,
    ::testing::Values(
        BlendCase{"off", FALSE, D3D10_BLEND_ONE, D3D10_BLEND_ZERO, D3D10_BLEND_OP_ADD, 15, {1, 0, 0, 0.25f}},
        BlendCase{"alpha",
                  TRUE,
                  D3D10_BLEND_SRC_ALPHA,
                  D3D10_BLEND_INV_SRC_ALPHA,
                  D3D10_BLEND_OP_ADD,
                  15,
                  {0.25f, 0, 0.75f, 0.8125f}},
        BlendCase{
            "additive", TRUE, D3D10_BLEND_ONE, D3D10_BLEND_ONE, D3D10_BLEND_OP_ADD, 15, {1, 0, 1, 1.25f}},
        BlendCase{"reverse_subtract",
                  TRUE,
                  D3D10_BLEND_ONE,
                  D3D10_BLEND_ONE,
                  D3D10_BLEND_OP_REV_SUBTRACT,
                  15,
                  {-1, 0, 1, 0.75f}},
        BlendCase{"blend_factor",
                  TRUE,
                  D3D10_BLEND_BLEND_FACTOR,
                  D3D10_BLEND_ZERO,
                  D3D10_BLEND_OP_ADD,
                  15,
                  {0.5f, 0, 0, 0.125f}},
        BlendCase{"red_only",
                  FALSE,
                  D3D10_BLEND_ONE,
                  D3D10_BLEND_ZERO,
                  D3D10_BLEND_OP_ADD,
                  D3D10_COLOR_WRITE_ENABLE_RED,
                  {1, 0, 1, 1}}),
    [](const ::testing::TestParamInfo<BlendCase>& info) { return std::string(info.param.name); });

// One triangle winding and one rasterizer setting, with whether the triangle must appear. When
// useDefaultState is true the cull and frontCounterClockwise fields are not used, because null is
// passed in place of the description.
struct CullCase {
    const char* name;
    bool clockwise;  // as seen on the screen
    bool useDefaultState;
    D3D10_CULL_MODE cull;
    BOOL frontCounterClockwise;
    bool drawn;
};

class CullTest : public RenderTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, WindingAndCullModeAsDirect3DDefinesThem) {
    const CullCase& c = GetParam();
    Target target;
    makeTarget(target);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    D3D10_RASTERIZER_DESC raster = platform::gl::defaultRasterizerDesc();
    raster.CullMode = c.cull;
    raster.FrontCounterClockwise = c.frontCounterClockwise;
    // Null asks for the default state, which must behave like Direct3D's own: back faces culled
    // and clockwise triangles in front. OpenGL's default takes counter-clockwise as the front.
    platform::gl::setRasterizerState(device.get(), c.useDefaultState ? nullptr : &raster);
    // Bottom left, top, bottom right: clockwise on the screen.
    ColorVertex a{{-0.5f, -0.5f, 0.5f}, {1, 0, 0, 1}};
    ColorVertex b{{0.0f, 0.5f, 0.5f}, {1, 0, 0, 1}};
    ColorVertex d{{0.5f, -0.5f, 0.5f}, {1, 0, 0, 1}};
    // Swapping the last two vertices reverses the winding but not the area covered. Pixel (400,
    // 400) is therefore inside the triangle in either order, and black there can only mean that it
    // was culled.
    drawColored(c.clockwise ? std::vector<ColorVertex>{a, b, d} : std::vector<ColorVertex>{a, d, b});

    expectColor(pixel(readBack(target.texture.get()), 400, 400), c.drawn ? kRed : kBlack, c.name);
}

// A triangle is culled when its side, front or back, is the one named by the cull mode. Setting
// frontCounterClockwise swaps the sides, so under the same back culling the counter-clockwise
// triangle is drawn and the clockwise one disappears.
INSTANTIATE_TEST_SUITE_P(
    States, CullTest,
    ::testing::Values(CullCase{"default_clockwise", true, true, D3D10_CULL_BACK, FALSE, true},
                      CullCase{"default_counter_clockwise", false, true, D3D10_CULL_BACK, FALSE, false},
                      CullCase{"none_counter_clockwise", false, false, D3D10_CULL_NONE, FALSE, true},
                      CullCase{"front_clockwise", true, false, D3D10_CULL_FRONT, FALSE, false},
                      CullCase{"front_ccw_counter_clockwise", false, false, D3D10_CULL_BACK, TRUE, true},
                      CullCase{"front_ccw_clockwise", true, false, D3D10_CULL_BACK, TRUE, false}),
    [](const ::testing::TestParamInfo<CullCase>& info) { return std::string(info.param.name); });

// Scissor rectangles count pixels from the top left, right and bottom excluded, and bind only
// where the rasterizer state enables the test; a rectangle given before a ClearState is gone.
struct ScissorCase {
    const char* name;
    bool enable;
    // Calls ClearState between setting the rectangle and drawing, to show that the rectangle does
    // not outlive it.
    bool clearStateAfter;
    D3D10_RECT rect;
    D3D10_RECT expected;  // the red pixels
};

class ScissorTest : public RenderTest, public ::testing::WithParamInterface<ScissorCase> {};

TEST_P(ScissorTest, DrawsOnlyInsideTheRectangleWhereTheStateEnablesIt) {
    const ScissorCase& c = GetParam();
    Target target;
    makeTarget(target);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    // The rectangle is given before the scissor test is enabled: the two are separate state in
    // Direct3D, and the rectangle must be kept until a rasterizer state uses it.
    device->RSSetScissorRects(1, &c.rect);
    if (c.clearStateAfter) {
        device->ClearState();
        // ClearState also drops the render targets and the viewport. Both are set again, so that
        // an empty picture can only come from the lost scissor rectangle and not from a draw
        // without output.
        device->OMSetRenderTargets(1, views, nullptr);
        D3D10_VIEWPORT viewport{0, 0, 800, 800, 0.0f, 1.0f};
        device->RSSetViewports(1, &viewport);
    }
    // Set after the possible ClearState, which would otherwise put the rasterizer back to its
    // default with the scissor test off.
    D3D10_RASTERIZER_DESC raster = platform::gl::defaultRasterizerDesc();
    raster.ScissorEnable = c.enable;
    platform::gl::setRasterizerState(device.get(), &raster);
    drawColored(rectangle(-1, -1, 1, 1, 0.5f, kRed));

    std::vector<Rgba> pixels = readBack(target.texture.get());
    size_t wrong = 0;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 800; ++x) {
            bool inside =
                x >= c.expected.left && x < c.expected.right && y >= c.expected.top && y < c.expected.bottom;
            // Red alone tells the two colours apart, since the target is cleared to black and the
            // rectangle drawn in pure red. Every pixel is checked, so an edge that is off by one
            // row or column is counted.
            wrong += pixel(pixels, x, y).r != (inside ? 1.0f : 0.0f);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// OpenGL measures scissor rows from the bottom, and "off_centre" catches a missing flip: rows 600
// to 789 would turn into rows 10 to 199. The part of "past_the_target" outside the 800 x 800 image
// is simply cut off, and a right edge before the left one means an empty rectangle, not a swapped
// one.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, ScissorTest,
    ::testing::Values(ScissorCase{"top_left_corner", true, false, {0, 0, 30, 10}, {0, 0, 30, 10}},
                      ScissorCase{"off_centre", true, false, {100, 600, 350, 790}, {100, 600, 350, 790}},
                      ScissorCase{"past_the_target", true, false, {-50, 700, 900, 1000}, {0, 700, 800, 800}},
                      ScissorCase{
                          "right_before_left_is_empty", true, false, {300, 300, 200, 400}, {0, 0, 0, 0}},
                      ScissorCase{"test_off", false, false, {0, 0, 30, 10}, {0, 0, 800, 800}},
                      ScissorCase{"after_clear_state_empty", true, true, {0, 0, 800, 800}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<ScissorCase>& info) { return std::string(info.param.name); });

// Binding for reading a texture that is bound for output binds null instead (said once).
TEST_F(RenderTest, ReadingATextureBoundForOutputBindsNull) {
    DebugLayerSetting notes("1");
    Target source;
    Target output;
    makeTarget(source);
    makeTarget(output);
    // The three colours keep the outcomes apart: red would mean that the source was sampled after
    // all, green that the draw never reached the output, and black that the empty unit was read.
    device->ClearRenderTargetView(source.renderView.get(), &kRed.r);
    device->ClearRenderTargetView(output.renderView.get(), &kGreen.r);
    // The source sits in slot 1, so the rule has to look at every bound output and not just at
    // slot 0.
    ID3D10RenderTargetView* sourceViews[] = {output.renderView.get(), source.renderView.get()};
    device->OMSetRenderTargets(2, sourceViews, nullptr);
    testing::internal::CaptureStderr();
    platform::gl::setShaderResource(device.get(), 0, source.shaderView.get());
    // The second, identical call breaks the rule again, but must not repeat the note.
    platform::gl::setShaderResource(device.get(), 0, source.shaderView.get());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "null is bound there instead"), 1u) << said;

    ID3D10RenderTargetView* outputViews[] = {output.renderView.get()};
    // The source stops being an output here, yet the refused binding does not come back: unit 0
    // keeps the null until something is bound to it again.
    device->OMSetRenderTargets(1, outputViews, nullptr);
    drawTexturedQuad();
    // Unit 0 holds nothing: GL's empty unit reads (0, 0, 0, 1), never the red source.
    expectColor(pixel(readBack(output.texture.get()), 400, 400), kBlack, "sampled");
}

// Binding for output a texture that is bound for reading removes the reading binding.
TEST_F(RenderTest, BindingATextureForOutputUnbindsItForReading) {
    DebugLayerSetting notes("1");
    Target source;
    Target output;
    makeTarget(source);
    makeTarget(output);
    device->ClearRenderTargetView(source.renderView.get(), &kRed.r);
    ID3D10RenderTargetView* outputViews[] = {output.renderView.get()};
    ID3D10RenderTargetView* sourceViews[] = {source.renderView.get()};
    device->OMSetRenderTargets(1, outputViews, nullptr);
    platform::gl::setShaderResource(device.get(), 0, source.shaderView.get());
    // This first draw shows that the binding works before it is removed. It also leaves the output
    // red, so the black found at the end must come from the second draw.
    drawTexturedQuad();
    expectColor(pixel(readBack(output.texture.get()), 400, 400), kRed, "while bound for reading");

    testing::internal::CaptureStderr();
    device->OMSetRenderTargets(1, sourceViews, nullptr);
    // Going back to the first output does not restore the reading binding that the line above
    // removed; the next draw finds unit 0 empty.
    device->OMSetRenderTargets(1, outputViews, nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "its shader-resource binding is removed"), 1u) << said;
    drawTexturedQuad();
    expectColor(pixel(readBack(output.texture.get()), 400, 400), kBlack, "after binding for output");
}

// The hazard notes are the debug layer's: without MRTVIEWER_DEBUG_LAYER=1 nothing is said, and
// a note held back is still said once when the variable is set later.
TEST_F(RenderTest, HazardNotesAreSaidOnlyWithTheDebugLayer) {
    Target source;
    Target output;
    makeTarget(source);
    makeTarget(output);
    ID3D10RenderTargetView* outputViews[] = {output.renderView.get()};
    ID3D10RenderTargetView* sourceViews[] = {source.renderView.get()};
    // Breaks both rules in one go. It starts by making `output` the target because the last run
    // left `source` bound there; without that step the first read would already be refused and the
    // other rule would never be reached.
    auto provokeBothRules = [&] {
        device->OMSetRenderTargets(1, outputViews, nullptr);
        platform::gl::setShaderResource(device.get(), 0, source.shaderView.get());
        device->OMSetRenderTargets(1, sourceViews, nullptr);                        // output while read
        platform::gl::setShaderResource(device.get(), 0, source.shaderView.get());  // read while output
    };
    DebugLayerSetting notes(nullptr);
    testing::internal::CaptureStderr();
    provokeBothRules();
    // Stderr must be entirely empty, so this also fails on other output written during the calls.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Sets the variable directly, under the guard above, which still puts back the value it saved
    // at its construction. The layer must notice the change on a device that already exists.
    setenv("MRTVIEWER_DEBUG_LAYER", "1", 1);
    testing::internal::CaptureStderr();
    provokeBothRules();
    // The second round checks that each note is said once for the whole capture and not once for
    // each offence.
    provokeBothRules();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(said, "its shader-resource binding is removed"), 1u) << said;
    EXPECT_EQ(occurrences(said, "null is bound there instead"), 1u) << said;
}

// A format with fewer components than the shader reads is valid: the rest read as 0, w as 1.
TEST_F(RenderTest, MissingComponentsReadAsZeroAndWAsOne) {
    // The appended element starts right after the two position floats, at byte 8, and its three
    // floats bring the vertex to 20 bytes, the stride used below.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D10_APPEND_ALIGNED_ELEMENT,
         D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    std::vector<unsigned char> signature = colorSignature();
    Ref<ID3D10InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 2, signature.data(), signature.size(), &layout), S_OK);
    // x, y, then r, g, b: z reads 0 (the shader's vec3 position), alpha reads 1.
    const float vertices[] = {-1, -1, 0.2f, 0.4f, 0.6f, -1, 3, 0.2f, 0.4f, 0.6f, 3, -1, 0.2f, 0.4f, 0.6f};
    Ref<ID3D10Buffer> buffer;
    makeVertexBuffer(buffer, vertices, sizeof vertices);
    Target target;
    makeTarget(target);
    device->ClearRenderTargetView(target.renderView.get(), &kBlack.r);
    ID3D10RenderTargetView* views[] = {target.renderView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    ID3D10Buffer* buffers[] = {buffer.get()};
    UINT stride = 20;
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    device->IASetInputLayout(layout.get());
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    platform::gl::setProgramPipeline(device.get(), colorPass->pipeline());
    device->Draw(3, 0);
    expectColor(pixel(readBack(target.texture.get()), 400, 400), {0.2f, 0.4f, 0.6f, 1.0f}, "centre");
}

// One layout that does not fit its signature, with the text that must explain it.
struct LayoutCase {
    const char* name;
    std::vector<D3D10_INPUT_ELEMENT_DESC> elements;
    std::vector<SignatureInput> signature;
    const char* message;  // part of the one line on stderr
};

class InputLayoutTest : public RenderTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(InputLayoutTest, MismatchFailsWithAMessage) {
    const LayoutCase& c = GetParam();
    // No inputs at all stands for bytes that are not a signature of the effect framework.
    std::vector<unsigned char> signature =
        c.signature.empty() ? std::vector<unsigned char>{'D', 'X', 'B', 'C', 0, 0, 0, 0, 1, 0, 0, 0}
                            : inputSignature(c.signature);
    Ref<ID3D10InputLayout> layout;
    // The capture is closed before the checks, so their own failure output cannot mix with the
    // message under test.
    testing::internal::CaptureStderr();
    HRESULT result = device->CreateInputLayout(c.elements.data(), static_cast<UINT>(c.elements.size()),
                                               signature.data(), signature.size(), &layout);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, E_INVALIDARG);
    // A failed creation must leave the out pointer null, so a caller never holds half a layout.
    EXPECT_EQ(layout.get(), nullptr);
    EXPECT_NE(said.find("ID3D10Device::CreateInputLayout: "), std::string::npos) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
}

const D3D10_INPUT_ELEMENT_DESC kPosition{
    "POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0};
// Offset 12 puts the texture coordinate right after the three floats of kPosition in the same
// vertex buffer slot.
const D3D10_INPUT_ELEMENT_DESC kTexcoord{
    "TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0};

// "wrong_semantic_index" gives TEXCOORD0 where the signature wants TEXCOORD1, so the name alone
// must not be enough for a match. "duplicate" satisfies the signature and still has to fail,
// because the same semantic is given twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputLayoutTest,
    ::testing::Values(
        LayoutCase{"missing_semantic",
                   {kPosition},
                   {{"POSITION", 0, 3, 3, 0}, {"TEXCOORD", 0, 2, 3, 1}},
                   "reads TEXCOORD0, which the input layout does not give"},
        LayoutCase{"wrong_semantic_index",
                   {kPosition, kTexcoord},
                   {{"POSITION", 0, 3, 3, 0}, {"TEXCOORD", 1, 2, 3, 1}},
                   "reads TEXCOORD1"},
        LayoutCase{"integer_read_from_float",
                   {kPosition, kTexcoord},
                   {{"POSITION", 0, 3, 3, 0}, {"TEXCOORD", 0, 2, 1, 1}},
                   "TEXCOORD0 as uint"},
        LayoutCase{"depth_format",
                   {{"POSITION", 0, DXGI_FORMAT_D32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0}},
                   {{"POSITION", 0, 1, 3, 0}},
                   "cannot be a vertex attribute"},
        LayoutCase{"duplicate", {kPosition, kPosition}, {{"POSITION", 0, 3, 3, 0}}, "appears twice"},
        LayoutCase{"no_signature", {kPosition}, {}, "not a pass input signature"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace d3d10test
