// Covers two files: swap_chain.cpp (Present, its arguments, the stretched blit) and
// window_copy.cpp (the texel-for-texel copy, which leaves the pipeline as it was).
// Present: the flipped copy (stretched, or texel for texel) to the window and its arguments
// (the pacing of sync interval 1 is present_pacing_test.cpp's).
#include <SDL.h>

#include <array>

#include "device_fixture.h"
#include "platform/common/window_handles.h"

// Last: Xlib's macros (None, Bool, ...) would break GoogleTest's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace d3d10test {
namespace {

TEST_F(DeviceTest, PresentRejectsASyncIntervalAboveFour) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sync interval 5"), std::string::npos);
}

// The window shows the back buffer the right way up, stretched over whatever size the window
// has now (or copied texel for texel at the buffer's own size); the swap chain keeps its
// 800 x 800 buffer.
struct WindowSize {
    const char* name;
    int width;
    int height;
};

void PrintTo(const WindowSize& size, std::ostream* out) { *out << size.width << " x " << size.height; }

class PresentTest : public DeviceTest, public testing::WithParamInterface<WindowSize> {};

TEST_P(PresentTest, ShowsTheBackBufferUpright) {
    const int windowWidth = GetParam().width;
    const int windowHeight = GetParam().height;
    SDL_Window* sdlWindow = platform::sdlWindowFromHandle(window);
    ASSERT_NE(sdlWindow, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SDL_SetWindowSize(sdlWindow, windowWidth, windowHeight);
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
    ASSERT_EQ(width, windowWidth);
    ASSERT_EQ(height, windowHeight);

    Ref<ID3D10Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
    Ref<ID3D10RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backView), S_OK);
    const FLOAT blue[4] = {0, 0, 1, 1};
    device->ClearRenderTargetView(backView.get(), blue);
    ID3D10RenderTargetView* views[] = {backView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    // Red over the top half, green over the left half of that.
    auto v = [](float x, float y, float r, float g) { return ColorVertex{{x, y, 0.5f}, {r, g, 0, 1}}; };
    drawColored(
        {v(-1, 0, 1, 0), v(-1, 1, 1, 0), v(1, 1, 1, 0), v(-1, 0, 1, 0), v(1, 1, 1, 0), v(1, 0, 1, 0)});
    drawColored(
        {v(-1, 0, 0, 1), v(-1, 1, 0, 1), v(0, 1, 0, 1), v(-1, 0, 0, 1), v(0, 1, 0, 1), v(0, 0, 0, 1)});
    DXGI_SWAP_CHAIN_DESC desc{};
    ASSERT_EQ(swapChain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.BufferDesc.Width, 800u);
    EXPECT_EQ(desc.BufferDesc.Height, 800u);

    // What the X server shows in the window, at a quarter and three quarters across its top
    // half, and in the middle of its bottom half; the rows next to the middle line too, where a
    // copy off by one row would show the other half's colour. Mapping and resizing reach the
    // server in their own time, so present until the picture is there (or a second has passed).
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
    using Rgb = std::array<unsigned long, 3>;
    const std::array<Rgb, 5> expected = {Rgb{0, 255, 0}, Rgb{255, 0, 0}, Rgb{0, 0, 255}, Rgb{255, 0, 0},
                                         Rgb{0, 0, 255}};
    std::array<Rgb, 5> seen{};
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        XSync(info.info.x11.display, False);
        XImage* image =
            XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, width, height, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        auto rgb = [&](int x, int y) {
            unsigned long value = XGetPixel(image, x, y);
            return Rgb{(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff};
        };
        seen = {rgb(width / 4, height / 4), rgb(width * 3 / 4, height / 4), rgb(width / 2, height * 3 / 4),
                rgb(width * 3 / 4, height / 2 - 1), rgb(width * 3 / 4, height / 2)};
        XDestroyImage(image);
        if (seen == expected) break;
        SDL_PumpEvents();
        SDL_Delay(20);
    }
    const char* const where[] = {"top left", "top right", "bottom", "last row of the top half",
                                 "first row of the bottom half"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << where[i];
}

INSTANTIATE_TEST_SUITE_P(Sizes, PresentTest,
                         testing::Values(WindowSize{"Stretched", 400, 200},
                                         WindowSize{"BufferSize", 800, 800}),
                         [](const testing::TestParamInfo<WindowSize>& info) { return info.param.name; });

// Present draws to the window with state of its own; the program's viewport, shaders, input
// and rasterizer state are as they were, so drawing on after it needs nothing set again.
TEST_F(DeviceTest, PresentLeavesThePipelineAsItWas) {
    ShowWindow(window, SW_SHOWNORMAL);
    Ref<ID3D10Texture2D> backBuffer;
    ASSERT_EQ(swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void**>(&backBuffer)), S_OK);
    Ref<ID3D10RenderTargetView> backView;
    ASSERT_EQ(device->CreateRenderTargetView(backBuffer.get(), nullptr, &backView), S_OK);
    ID3D10RenderTargetView* views[] = {backView.get()};
    device->OMSetRenderTargets(1, views, nullptr);
    // The left half of the buffer only.
    const D3D10_VIEWPORT leftHalf{0, 0, kSize / 2, kSize, 0.0f, 1.0f};
    device->RSSetViewports(1, &leftHalf);
    // A clockwise (front-facing) quad over the whole viewport and a counter-clockwise one,
    // which the default rasterizer state culls.
    auto v = [](float x, float y) { return ColorVertex{{x, y, 0.5f}, {0, 1, 0, 1}}; };
    const std::vector<ColorVertex> quads = {v(-1, -1), v(-1, 1), v(1, 1),  v(-1, -1), v(1, 1),  v(1, -1),
                                            v(-1, -1), v(1, 1),  v(-1, 1), v(-1, -1), v(1, -1), v(1, 1)};
    drawColored(quads);  // binds the quads' buffer, which stays bound
    ASSERT_EQ(swapChain->Present(0, 0), S_OK);

    const FLOAT blue[4] = {0, 0, 1, 1};
    device->ClearRenderTargetView(backView.get(), blue);
    device->Draw(6, 6);  // the culled quad
    // Exact: 0 and 1 are exact in the buffer's 16-bit floats.
    using Rgba4 = std::array<float, 4>;
    auto at = [&](const std::vector<Rgba>& pixels, UINT x, UINT y) {
        const Rgba p = pixel(pixels, x, y);
        return Rgba4{p.r, p.g, p.b, p.a};
    };
    const std::vector<Rgba> culled = readBack(backBuffer.get());
    EXPECT_EQ(at(culled, 200, 400), (Rgba4{0, 0, 1, 1})) << "the back-facing quad is culled";
    device->Draw(6, 0);
    const std::vector<Rgba> drawn = readBack(backBuffer.get());
    EXPECT_EQ(at(drawn, 200, 400), (Rgba4{0, 1, 0, 1})) << "inside the viewport";
    EXPECT_EQ(at(drawn, 600, 400), (Rgba4{0, 0, 1, 1})) << "outside the viewport";
}

}  // namespace
}  // namespace d3d10test
