// The swap chain.
//
// The back buffer is an ordinary texture of the device. Present copies it to the window's
// default framebuffer, flipped (texture row 0 is the top row, the window's row 0 the bottom)
// and stretched to the window's current drawable size, as a windowed DXGI swap chain stretches
// its buffer over the client area. Nothing is re-created when the window changes size.
//
// When the window's drawable is the buffer's size (the usual case), the copy is WindowCopy's
// draw (window_copy.h); a stretched copy is a linear blit.
//
// Sync interval 1 waits for the vertical blank where the display has one. Where it has none (a
// virtual X server, the offscreen driver: the swap-interval call fails or the display reports
// no refresh rate, or presents keep coming back far faster than the refresh: VblankCheck), Present
// is paced at the swap chain's refresh rate instead (PresentPacer), so that animation counted
// in frames runs at the same speed everywhere.
#include "platform/d3d10/swap_chain.h"

#include <SDL.h>

#include <chrono>

#include "platform/d3d10/device.h"
#include "platform/d3d10/present_pacer.h"
#include "platform/d3d10/present_stats.h"
#include "platform/d3d10/texture_2d.h"
#include "platform/d3d10/window_copy.h"
#include "platform/d3d10/vblank_check.h"
#include "platform/common/window_handles.h"

namespace platform::gl {
namespace {

using Clock = std::chrono::steady_clock;

class SwapChain final
    : public ComObject<IDXGISwapChain, IID_IDXGISwapChain, IID_IDXGIDeviceSubObject, IID_IDXGIObject> {
public:
    SwapChain(Device* device, const DXGI_SWAP_CHAIN_DESC& desc, Texture2D* backBuffer)
        : device_(device), desc_(desc) {
        backBuffer_.attach(backBuffer);
        glCreateFramebuffers(1, &readFramebuffer_);
        glNamedFramebufferTexture(readFramebuffer_, GL_COLOR_ATTACHMENT0, backBuffer_->name(), 0);
        glNamedFramebufferReadBuffer(readFramebuffer_, GL_COLOR_ATTACHMENT0);
        UINT numerator = desc.BufferDesc.RefreshRate.Numerator;
        UINT denominator = desc.BufferDesc.RefreshRate.Denominator;
        refreshPeriod_ = numerator && denominator
                             ? std::chrono::duration<double>(double(denominator) / numerator)
                             : std::chrono::duration<double>(1.0 / 60.0);
        // Does the display give a vertical blank to wait for?
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(device_->makeCurrentOnOutputWindow());
        bool knowsRefresh =
            display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0;
        vblank_ = knowsRefresh && SDL_GL_SetSwapInterval(1) == 0;
        swapInterval_ = vblank_ ? 1 : 0;
        if (!vblank_) SDL_GL_SetSwapInterval(0);
        if (knowsRefresh) vblankCheck_ = VblankCheck(std::chrono::duration<double>(1.0 / mode.refresh_rate));
    }

    ~SwapChain() override {
        if (device_->prepareForChange()) {
            glDeleteFramebuffers(1, &readFramebuffer_);
            windowCopy_.destroy(device_->glState());
        }
    }

    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override {
        if (SyncInterval > 4) {
            reportError("IDXGISwapChain::Present", "sync interval %u (0 to 4)", SyncInterval);
            return DXGI_ERROR_INVALID_CALL;
        }
        if (device_->removed()) return presentOnRemovedDevice(SyncInterval, false);
        if (Flags & DXGI_PRESENT_TEST) return S_OK;
        SDL_Window* window = device_->makeCurrentOnOutputWindow();
        if (window == nullptr) {
            reportErrorOnce(saidNoWindow_, "IDXGISwapChain::Present", "the output window is gone");
            device_->finishFrame();  // the frame's work is still done, and the next one starts
            return DXGI_ERROR_INVALID_CALL;
        }
        setSwapInterval(vblank_ ? static_cast<int>(SyncInterval) : 0);

        // The frame's work, unless it repeats the last frame's; then the image is the last one.
        const bool drawn = device_->finishFrame();
        // The frame's work can hang the device; then nothing more goes to GL, the copy neither.
        if (device_->removed()) return presentOnRemovedDevice(SyncInterval, drawn);
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        // The window needs the image when it is new, and when the window lost or resized what
        // it showed.
        const unsigned exposures = windowExposures(desc_.OutputWindow);
        const bool show = drawn || !shownOnce_ || exposures != shownExposures_ || width != shownWidth_ ||
                          height != shownHeight_;
        if (show) {
            if (!copyToWindow(window, width, height)) return presentOnRemovedDevice(SyncInterval, drawn);
            shownOnce_ = true;
            shownExposures_ = exposures;
            shownWidth_ = width;
            shownHeight_ = height;
        }
        pace(SyncInterval, show);
        stats_.count(drawn, show);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) override {
        if (ppSurface == nullptr) return E_INVALIDARG;
        *ppSurface = nullptr;
        if (Buffer != 0) {
            // With DXGI_SWAP_EFFECT_DISCARD only buffer 0 can be reached.
            reportError("IDXGISwapChain::GetBuffer", "buffer %u cannot be reached (only 0)", Buffer);
            return DXGI_ERROR_INVALID_CALL;
        }
        return backBuffer_->QueryInterface(riid, ppSurface);
    }

    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SWAP_CHAIN_DESC* pDesc) override {
        if (pDesc == nullptr) return E_INVALIDARG;
        *pDesc = desc_;
        return S_OK;
    }

private:
    // A hung device draws nothing any more, and the program's loop keeps its pace.
    HRESULT presentOnRemovedDevice(UINT syncInterval, bool drawn) {
        pace(syncInterval, false);
        stats_.count(drawn, false);
        return DXGI_ERROR_DEVICE_REMOVED;
    }

    // The back buffer to the window's framebuffer, and the swap. The swap waits for the frame's
    // work; it is waited for first, within the device's hang limit. False when the work hung:
    // the device is removed, and nothing is swapped.
    bool copyToWindow(SDL_Window* window, int width, int height) {
        // The window's framebuffer is bound while it is drawn to and swapped: Mesa's swap only
        // flushes what went to the bound window framebuffer.
        device_->bindWindowFramebuffer();
        if (width > 0 && height > 0) {
            GLint srcWidth = static_cast<GLint>(desc_.BufferDesc.Width);
            GLint srcHeight = static_cast<GLint>(desc_.BufferDesc.Height);
            bool sameSize = srcWidth == width && srcHeight == height;
            // Row 0 of the back buffer (its top) goes to the top of the window; Direct3D's
            // scissor state has no say here.
            if (sameSize && windowCopy_.ready()) {
                windowCopy_.draw(device_->glState(), device_->emptyVertexArray(), backBuffer_->name(), width,
                                 height);
            } else {
                blitWholeFramebuffer(device_->glState(), readFramebuffer_, srcWidth, srcHeight, 0, 0, height,
                                     width, 0, sameSize ? GL_NEAREST : GL_LINEAR);
            }
        }
        if (!device_->finishSentWork()) return false;
        SDL_GL_SwapWindow(window);
        device_->bindOutputFramebuffer();
        return true;
    }

    void setSwapInterval(int interval) {
        if (interval == swapInterval_) return;
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }

    // `swapped`: the image went to the window, whose swap waits for the vertical blank where
    // there is one. A present that did not swap is paced like one on a display without it.
    void pace(UINT syncInterval, bool swapped) {
        const auto period = std::chrono::duration_cast<Clock::duration>(refreshPeriod_);
        if (vblank_ && swapped) {
            // Trust the vertical blank until the presents show that the swap does not wait.
            const Clock::time_point returned = Clock::now();
            if (vblankCheck_.waits(returned, syncInterval)) {
                pacer_.returnedAt(returned);
                return;
            }
            vblank_ = false;
            setSwapInterval(0);
        }
        if (syncInterval == 0) return;
        pacer_.wait(period, syncInterval);
    }

    ComRef<Device> device_;
    DXGI_SWAP_CHAIN_DESC desc_;
    ComRef<Texture2D> backBuffer_;
    GLuint readFramebuffer_ = 0;
    WindowCopy windowCopy_;
    bool vblank_ = false;
    int swapInterval_ = -1;
    std::chrono::duration<double> refreshPeriod_{1.0 / 60.0};
    VblankCheck vblankCheck_{std::chrono::duration<double>(1.0 / 60.0)};
    PresentPacer pacer_;
    PresentStats stats_;
    // What the window shows: whether it has been given an image yet, and the exposures and
    // drawable size it was given the last one at.
    bool shownOnce_ = false;
    unsigned shownExposures_ = 0;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    SaidOnce saidNoWindow_;
};

}  // namespace

IDXGISwapChain* createSwapChain(Device* device, const DXGI_SWAP_CHAIN_DESC& desc, Texture2D* backBuffer) {
    return new SwapChain(device, desc, backBuffer);
}

}  // namespace platform::gl
