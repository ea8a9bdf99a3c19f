// Covers several files: frame_record.cpp, and the device's side of a repeated frame in
// context.cpp (the uses it notes, finishFrame) and swap_chain.cpp (the exposed window).
// A frame that repeats the last one is not drawn again, and everything that could make it
// differ draws it again: a frame made of the same calls with the same values, nothing written
// in between, keeps the last frame's picture bit for bit; one different constant byte, bound
// view or state, a resource written between frames, or a frame whose result depends on what the
// last one left, is drawn; a window that lost its contents gets the picture again. The frame
// that repeats allocates nothing.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "device_fixture.h"
#include "platform/d3d10/default_states.h"
#include "platform/d3d10/device.h"
#include "platform/common/window_handles.h"
#include "platform/d3d10/texture_2d.h"

// Last: Xlib's macros (None, Bool, ...) would break GoogleTest's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Every allocation through operator new in this test program, counted. (The compiler takes
// a free of what operator new returned for a mismatch; here operator new is malloc.)
// AddressSanitizer's runtime brings its own operator new, whose variants this would mix with.
namespace {
std::atomic<long> allocations{0};
}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
#define COUNTS_ALLOCATIONS 1
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
#endif

namespace d3d10test {
namespace {

// The source texture sampled over the whole target, times a tint from a uniform buffer.
const char* const kTintedFS = R"(#version 450
layout(location = 0) in vec2 vertexUv;
layout(binding = 0) uniform sampler2D tex;
layout(std140, binding = 0) uniform Tint { vec4 tint; };
layout(location = 0) out vec4 target0;
void main() { target0 = texture(tex, vertexUv) * tint; }
)";

const FLOAT kBlack[4] = {0, 0, 0, 1};
const FLOAT kWhite[4] = {1, 1, 1, 1};
const FLOAT kGreen[4] = {0, 1, 0, 1};
const FLOAT kRed[4] = {1, 0, 0, 1};
const FLOAT kBlue[4] = {0, 0, 1, 1};

// One draw of a frame: a source texture, tinted, into the bound target with a blend state.
struct Draw {
    ID3D10ShaderResourceView* source;
    float tint[4];
    const D3D10_BLEND_DESC* blend;  // null: the default (no blending)
};

class FrameRepeatTest : public DeviceTest {
public:
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        pass = new GlslPass(kTexturedVS, kTintedFS);
        makeQuad(quadInput, quadBuffer);
        glCreateBuffers(1, &tintBuffer);
        glNamedBufferData(tintBuffer, 16, nullptr, GL_DYNAMIC_DRAW);
        for (Target* target : {&white, &red, &blue, &output, &other}) makeTarget(*target);
        device->ClearRenderTargetView(white.renderView.get(), kWhite);
        device->ClearRenderTargetView(red.renderView.get(), kRed);
        device->ClearRenderTargetView(blue.renderView.get(), kBlue);
        additive = platform::gl::defaultBlendDesc();
        additive.BlendEnable[0] = TRUE;
        additive.SrcBlend = additive.DestBlend = D3D10_BLEND_ONE;
        additive.SrcBlendAlpha = D3D10_BLEND_ZERO;
        additive.DestBlendAlpha = D3D10_BLEND_ONE;
        redOnly = platform::gl::defaultBlendDesc();
        redOnly.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_RED;
    }

    void TearDown() override {
        if (device) {
            platform::gl::forgetUniformBuffer(device.get(), tintBuffer);
            glDeleteBuffers(1, &tintBuffer);
        }
        delete pass;
        for (Target* target : {&white, &red, &blue, &output, &other}) {
            target->shaderView.reset();
            target->renderView.reset();
            target->texture.reset();
        }
        quadInput.reset();
        quadBuffer.reset();
        DeviceTest::TearDown();
    }

    // Binds `target` (cleared to black first when `clear`), then draws each of `draws` into it.
    void drawInto(Target& target, bool clear, std::initializer_list<Draw> draws) {
        ID3D10RenderTargetView* views[] = {target.renderView.get()};
        device->OMSetRenderTargets(1, views, nullptr);
        device->RSSetViewports(1, &viewport);
        if (clear) device->ClearRenderTargetView(target.renderView.get(), kBlack);
        ID3D10Buffer* buffers[] = {quadBuffer.get()};
        UINT stride = sizeof(QuadVertex);
        UINT offset = 0;
        device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        device->IASetInputLayout(quadInput.get());
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        for (const Draw& draw : draws) {
            platform::gl::setProgramPipeline(device.get(), pass->pipeline());
            platform::gl::uploadUniformBuffer(device.get(), tintBuffer, draw.tint, sizeof draw.tint);
            platform::gl::setUniformBuffer(device.get(), 0, tintBuffer);
            platform::gl::setShaderResource(device.get(), 0, draw.source);
            platform::gl::setSampler(device.get(), 0, 0);
            platform::gl::setBlendState(device.get(), draw.blend, nullptr, D3D10_DEFAULT_SAMPLE_MASK);
            device->Draw(4, 0);
        }
    }

    void copy(Target& to, Target& from) { device->CopyResource(to.texture.get(), from.texture.get()); }
    // The usual frame: the white texture, untinted, over a cleared output.
    void baseFrame() { drawInto(output, true, {{white.shaderView.get(), {1, 1, 1, 1}, nullptr}}); }

    std::uint64_t repeated() { return platform::gl::toDevice(device.get())->repeatedFrames(); }
    // Presents the frame made since the last Present; true when it repeated the last one.
    bool present() {
        const std::uint64_t before = repeated();
        EXPECT_EQ(swapChain->Present(0, 0), S_OK);
        return repeated() > before;
    }
    // Presents `frame` until it repeats (a few frames: the first ones follow the set-up's
    // changes); fails when it never does.
    void settle(const std::function<void()>& frame) {
        for (int i = 0; i < 4; ++i) {
            frame();
            if (present()) return;
        }
        ADD_FAILURE() << "the same frame never repeated";
    }
    Rgba outputAt(UINT x, UINT y) { return pixel(readBack(output.texture.get()), x, y); }

    GlslPass* pass = nullptr;
    Ref<ID3D10InputLayout> quadInput;
    Ref<ID3D10Buffer> quadBuffer;
    GLuint tintBuffer = 0;
    Target white, red, blue, output, other;
    D3D10_BLEND_DESC additive{};
    D3D10_BLEND_DESC redOnly{};
};

void expectRgba(const Rgba& actual, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(actual.r, r) << what;
    EXPECT_FLOAT_EQ(actual.g, g) << what;
    EXPECT_FLOAT_EQ(actual.b, b) << what;
    EXPECT_FLOAT_EQ(actual.a, a) << what;
}

TEST_F(FrameRepeatTest, ARepeatedFrameKeepsThePictureBitForBitAndAllocatesNothing) {
    settle([&] { baseFrame(); });
    const std::vector<Rgba> drawn = readBack(output.texture.get());
    expectRgba(pixel(drawn, 400, 400), 1, 1, 1, 1, "the drawn frame");

    const long before = allocations.load();
    baseFrame();
    const bool repeat = present();
#if defined(COUNTS_ALLOCATIONS)
    EXPECT_EQ(allocations.load() - before, 0) << "allocations in a repeated frame";
#else
    (void)before;  // not counted under AddressSanitizer
#endif
    EXPECT_TRUE(repeat);
    const std::vector<Rgba> kept = readBack(output.texture.get());
    ASSERT_EQ(kept.size(), drawn.size());
    EXPECT_EQ(std::memcmp(kept.data(), drawn.data(), kept.size() * sizeof(Rgba)), 0);
}

// Each case changes one thing in the frame after a settled one; that frame is drawn, and the
// same changed frame made once more repeats.
struct Difference {
    const char* name;
    void (*change)(FrameRepeatTest& test);  // makes the changed frame
    float expected[4];                      // the output's centre after it
    // Makes the changed frame once more (null: `change` again).
    void (*again)(FrameRepeatTest& test) = nullptr;
};

const Difference kDifferences[] = {
    // 1.0f and 0.5f differ in one of their four bytes.
    {"OneConstantByte",
     [](FrameRepeatTest& t) {
         t.drawInto(t.output, true, {{t.white.shaderView.get(), {0.5f, 1, 1, 1}, nullptr}});
     },
     {0.5f, 1, 1, 1}},
    {"AnotherViewBound",
     [](FrameRepeatTest& t) {
         t.drawInto(t.output, true, {{t.red.shaderView.get(), {1, 1, 1, 1}, nullptr}});
     },
     {1, 0, 0, 1}},
    {"AnotherStateObject",
     [](FrameRepeatTest& t) {
         t.drawInto(t.output, true, {{t.white.shaderView.get(), {1, 1, 1, 1}, &t.redOnly}});
     },
     {1, 0, 0, 1}},
    {"AResourceWrittenInBetween",
     [](FrameRepeatTest& t) {
         t.copy(t.white, t.blue);
         t.baseFrame();
     },
     {0, 0, 1, 1},
     // The copy is not made again: the frame alone.
     [](FrameRepeatTest& t) { t.baseFrame(); }},
};

class FrameDifferenceTest : public FrameRepeatTest, public testing::WithParamInterface<Difference> {};

void PrintTo(const Difference& difference, std::ostream* out) { *out << difference.name; }

TEST_P(FrameDifferenceTest, DrawsTheFrameAgain) {
    const Difference& difference = GetParam();
    settle([&] { baseFrame(); });
    difference.change(*this);
    EXPECT_FALSE(present()) << "the changed frame was taken for a repeat";
    expectRgba(outputAt(400, 400), difference.expected[0], difference.expected[1], difference.expected[2],
               difference.expected[3], difference.name);
    // Made again, it repeats.
    (difference.again ? difference.again : difference.change)(*this);
    EXPECT_TRUE(present()) << "the changed frame, made again, was not recognised";
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameDifferenceTest, testing::ValuesIn(kDifferences),
                         [](const testing::TestParamInfo<Difference>& info) { return info.param.name; });

// Frames made of the same calls whose pictures still change, since each reads what the last
// one left: they must be drawn every time (taken for repeats, their pictures would stop).
TEST_F(FrameRepeatTest, AFrameThatBlendsOntoTheLastOnesPictureIsDrawnEachTime) {
    // Cleared once; then each frame adds a quarter of white to the output's colour.
    device->ClearRenderTargetView(output.renderView.get(), kBlack);
    for (int frame = 1; frame <= 4; ++frame) {
        drawInto(output, false, {{white.shaderView.get(), {0.25f, 0.25f, 0.25f, 0}, &additive}});
        EXPECT_FALSE(present()) << "frame " << frame;
        const float value = 0.25f * static_cast<float>(frame);
        expectRgba(outputAt(400, 400), value, value, value, 1, "after the frame");
    }
}

TEST_F(FrameRepeatTest, AFrameThatReadsWhatItThenOverwritesIsDrawnEachTime) {
    // other = half of the last output; output = other + a quarter of green: the output's green
    // goes 0.25, 0.375, 0.4375, 0.46875 toward one half.
    const float expected[] = {0.25f, 0.375f, 0.4375f, 0.46875f};
    device->ClearRenderTargetView(output.renderView.get(), kBlack);
    for (float green : expected) {
        drawInto(other, true, {{output.shaderView.get(), {0.5f, 0.5f, 0.5f, 0.5f}, nullptr}});
        drawInto(output, true,
                 {{other.shaderView.get(), {1, 1, 1, 1}, nullptr},
                  {white.shaderView.get(), {0.25f, 0.25f, 0.25f, 0}, &additive}});
        EXPECT_FALSE(present());
        EXPECT_FLOAT_EQ(outputAt(400, 400).g, green);
    }
}

// A clear is held back until the view is used, then made through the framebuffer of the draw
// that writes it: whatever slot the view is bound at there, and whatever write mask and scissor
// the draw has, it clears the whole view. A draw that reads the view and a copy from it see it.
TEST_F(FrameRepeatTest, AHeldClearIsMadeWholeWhereverTheViewIsUsedNext) {
    // Bound at slot 1 of a draw that writes nothing: no channel, no pixel inside the scissor.
    ID3D10RenderTargetView* views[] = {other.renderView.get(), output.renderView.get()};
    device->OMSetRenderTargets(2, views, nullptr);
    device->ClearRenderTargetView(output.renderView.get(), kRed);
    D3D10_BLEND_DESC masked = platform::gl::defaultBlendDesc();
    for (UINT8& mask : masked.RenderTargetWriteMask) mask = 0;
    platform::gl::setBlendState(device.get(), &masked, nullptr, D3D10_DEFAULT_SAMPLE_MASK);
    D3D10_RASTERIZER_DESC scissored = platform::gl::defaultRasterizerDesc();
    scissored.ScissorEnable = TRUE;
    platform::gl::setRasterizerState(device.get(), &scissored);
    const D3D10_RECT corner = {0, 0, 10, 10};
    device->RSSetScissorRects(1, &corner);
    drawColored(
        {{{-1, -1, 0.5f}, {0, 1, 0, 1}}, {{-1, 3, 0.5f}, {0, 1, 0, 1}}, {{3, -1, 0.5f}, {0, 1, 0, 1}}});
    platform::gl::setBlendState(device.get(), nullptr, nullptr, D3D10_DEFAULT_SAMPLE_MASK);
    platform::gl::setRasterizerState(device.get(), nullptr);
    const std::vector<Rgba> cleared = readBack(output.texture.get());
    for (UINT at : {0u, 5u, 400u, 799u}) expectRgba(pixel(cleared, at, at), 1, 0, 0, 1, "the cleared view");

    // Read by the next draw: blue, sampled into the output.
    device->ClearRenderTargetView(red.renderView.get(), kBlue);
    drawInto(output, false, {{red.shaderView.get(), {1, 1, 1, 1}, nullptr}});
    expectRgba(outputAt(400, 400), 0, 0, 1, 1, "a draw reading a held clear");
    // Copied: black over the white texture.
    device->ClearRenderTargetView(other.renderView.get(), kBlack);
    copy(white, other);
    expectRgba(pixel(readBack(white.texture.get()), 400, 400), 0, 0, 0, 1, "a copy of a held clear");
}

// The window shows the picture again after it lost it, and is not drawn to while it keeps it.
TEST_F(FrameRepeatTest, AnExposedWindowGetsThePictureAgain) {
    SDL_Window* sdlWindow = platform::sdlWindowFromHandle(window);
    ASSERT_NE(sdlWindow, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
    Display* display = info.info.x11.display;
    const Window xWindow = info.info.x11.window;
    auto centre = [&] {
        XSync(display, False);
        XImage* image = XGetImage(display, xWindow, kSize / 2, kSize / 2, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0ul;
        unsigned long value = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return value;
    };
    Ref<ID3D10Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
    Ref<ID3D10RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backView), S_OK);
    const auto frame = [&] {
        ID3D10RenderTargetView* views[] = {backView.get()};
        device->OMSetRenderTargets(1, views, nullptr);
        device->ClearRenderTargetView(backView.get(), kGreen);
    };
    // Present until the mapped window shows the green picture.
    for (int attempt = 0; attempt < 100 && centre() != 0x00ff00; ++attempt) {
        frame();
        present();
        SDL_PumpEvents();
        SDL_Delay(20);
    }
    ASSERT_EQ(centre(), 0x00ff00ul);
    settle(frame);
    // The mapping's own exposures can come late on a busy machine: wait until none has come for
    // a fifth of a second, so that only the test's exposure below is seen.
    for (unsigned seen = platform::windowExposures(window), quiet = 0; quiet < 10;) {
        XSync(display, False);
        SDL_PumpEvents();
        SDL_Delay(20);
        frame();
        present();
        const unsigned now = platform::windowExposures(window);
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }

    // Paint the window over behind the program's back: a repeated frame leaves it so.
    GC gc = XCreateGC(display, xWindow, 0, nullptr);
    XSetForeground(display, gc, 0xff00ff);
    XFillRectangle(display, xWindow, gc, 0, 0, kSize, kSize);
    XFreeGC(display, gc);
    frame();
    EXPECT_TRUE(present());
    EXPECT_EQ(centre(), 0xff00fful) << "a repeated frame was copied to the window";

    // The X server clears the window and says it was exposed: the next present shows the
    // picture again, though the frame repeats.
    XClearArea(display, xWindow, 0, 0, 0, 0, True);
    XSync(display, False);
    for (int attempt = 0; attempt < 100 && centre() != 0x00ff00; ++attempt) {
        SDL_PumpEvents();
        frame();
        EXPECT_TRUE(present());
        SDL_Delay(10);
    }
    EXPECT_EQ(centre(), 0x00ff00ul) << "the exposed window did not get the picture again";
}

// A pass that may never end is waited for where GL could wait for it: before the work moves to
// another framebuffer. The wait giving up ends the run there, and nothing after it is done.
TEST_F(FrameRepeatTest, TheRunWaitsBeforeAnotherFramebufferAndStopsWhenTheWaitGivesUp) {
    GLuint framebuffers[2] = {};
    glCreateFramebuffers(2, framebuffers);
    Target* targets[2] = {&red, &blue};
    for (int i = 0; i < 2; ++i) {
        const GLuint texture = platform::gl::asTexture2D(targets[i]->texture.get())->name();
        glNamedFramebufferTexture(framebuffers[i], GL_COLOR_ATTACHMENT0, texture, 0);
    }
    platform::gl::Device* layerDevice = platform::gl::toDevice(device.get());
    platform::gl::GlStateCache& cache = layerDevice->glState();
    struct Waits {
        int calls = 0;
        bool answer = true;
    } waits;
    const auto waitPoint = [](void* context) {
        auto* w = static_cast<Waits*>(context);
        ++w->calls;
        return w->answer;
    };
    for (bool givesUp : {false, true}) {
        SCOPED_TRACE(givesUp ? "the wait gives up" : "the wait returns");
        waits = Waits{0, !givesUp};
        layerDevice->prepareForChange();  // the device's own work (its held clears) first
        platform::gl::FrameRecord record;
        record.bindFramebuffer(framebuffers[0]);
        record.clearColor(framebuffers[0], 0, kGreen);
        record.bindFramebuffer(framebuffers[0]);  // the same one: no wait
        record.clearColor(framebuffers[0], 0, kWhite);
        record.bindFramebuffer(framebuffers[1]);
        record.clearColor(framebuffers[1], 0, kGreen);
        record.runPending(cache, waitPoint, &waits);
        EXPECT_EQ(waits.calls, 1);
        EXPECT_FALSE(record.hasPending());
        expectRgba(pixel(readBack(red.texture.get()), 5, 5), 1, 1, 1, 1, "before the wait");
        expectRgba(pixel(readBack(blue.texture.get()), 5, 5), 0, givesUp ? 0 : 1, givesUp ? 1 : 0, 1,
                   "after the wait");
        device->ClearRenderTargetView(red.renderView.get(), kRed);
        device->ClearRenderTargetView(blue.renderView.get(), kBlue);
    }
    layerDevice->prepareForChange();
    glDeleteFramebuffers(2, framebuffers);
}

}  // namespace
}  // namespace d3d10test
