// Present: the flipped, stretched copy to the window and the pacing of sync interval 1.
#include <SDL.h>

#include <array>
#include <chrono>

#include "device_fixture.h"
#include "platform/win32/window_handles.h"

// Last: Xlib's macros (None, Bool, ...) would break GoogleTest's headers.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace d3d10test {
namespace {

// Where the display has no vertical blank (the virtual X server of the tests) Present paces
// itself to the swap chain's 60/1; with one it waits for the blank. Either way twelve frames
// take at least twelve periods of a 60 Hz (or slower) display.
TEST_F(DeviceTest, SyncIntervalOneIsNoFasterThanSixtyFramesASecond) {
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);  // the clock starts here
    auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 12; ++frame) ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed.count(), 12.0 / 60.0 * 0.97);
}

TEST_F(DeviceTest, PresentRejectsASyncIntervalAboveFour) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(swapChain->Present(5, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("sync interval 5"), std::string::npos);
}

// The window shows the back buffer the right way up, stretched over whatever size the window
// has now; the swap chain keeps its 800 x 800 buffer.
TEST_F(DeviceTest, PresentShowsTheBackBufferUprightAndStretched) {
    SDL_Window* sdlWindow = platform::sdlWindowFromHandle(window);
    ASSERT_NE(sdlWindow, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    SDL_SetWindowSize(sdlWindow, 400, 200);
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(sdlWindow, &width, &height);
    ASSERT_EQ(width, 400);
    ASSERT_EQ(height, 200);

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
    drawColored({v(-1, 0, 1, 0), v(-1, 1, 1, 0), v(1, 1, 1, 0), v(-1, 0, 1, 0), v(1, 1, 1, 0), v(1, 0, 1, 0)});
    drawColored({v(-1, 0, 0, 1), v(-1, 1, 0, 1), v(0, 1, 0, 1), v(-1, 0, 0, 1), v(0, 1, 0, 1), v(0, 0, 0, 1)});
    DXGI_SWAP_CHAIN_DESC desc{};
    ASSERT_EQ(swapChain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.BufferDesc.Width, 800u);
    EXPECT_EQ(desc.BufferDesc.Height, 800u);

    // What the X server shows in the window. Mapping and resizing reach the server in their own
    // time, so present until the picture is there (or a second has passed).
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info));
    using Rgb = std::array<unsigned long, 3>;
    Rgb topLeft{}, topRight{}, bottom{};
    for (int attempt = 0; attempt < 50; ++attempt) {
        ASSERT_EQ(swapChain->Present(0, 0), S_OK);
        XSync(info.info.x11.display, False);
        XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, 400, 200,
                                  AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        auto rgb = [&](int x, int y) {
            unsigned long value = XGetPixel(image, x, y);
            return Rgb{(value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff};
        };
        topLeft = rgb(100, 50);
        topRight = rgb(300, 50);
        bottom = rgb(200, 150);
        XDestroyImage(image);
        if (topLeft == Rgb{0, 255, 0} && topRight == Rgb{255, 0, 0} && bottom == Rgb{0, 0, 255}) break;
        SDL_PumpEvents();
        SDL_Delay(20);
    }
    EXPECT_EQ(topLeft, (Rgb{0, 255, 0})) << "top left";
    EXPECT_EQ(topRight, (Rgb{255, 0, 0})) << "top right";
    EXPECT_EQ(bottom, (Rgb{0, 0, 255})) << "bottom";
}

}  // namespace
}  // namespace d3d10test
