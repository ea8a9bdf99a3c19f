// The swap chain and D3D10CreateDeviceAndSwapChain.
//
// The back buffer is an ordinary texture of the device. Present copies it to the window's
// default framebuffer, flipped (texture row 0 is the top row, the window's row 0 the bottom)
// and stretched to the window's current drawable size, as a windowed DXGI swap chain stretches
// its buffer over the client area. Nothing is re-created when the window changes size.
//
// Sync interval 1 waits for the vertical blank where the display has one. Where it has none (a
// virtual X server, the offscreen driver: the swap-interval call fails or the display reports
// no refresh rate, or presents turn out to come back far faster than the refresh), Present
// is paced at the swap chain's refresh rate instead (PresentPacer), so that animation counted
// in frames runs at the same speed everywhere.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/d3d10/device.h"
#include "platform/d3d10/present_pacer.h"
#include "platform/d3d10/resources.h"
#include "platform/win32/window_handles.h"

namespace platform::gl {

bool backBufferFormat(DXGI_FORMAT format) {
    return format == DXGI_FORMAT_R16G16B16A16_FLOAT || format == DXGI_FORMAT_R8G8B8A8_UNORM ||
           format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_R32G32B32A32_FLOAT;
}

namespace {

using Clock = std::chrono::steady_clock;

class SwapChain final
    : public ComObject<IDXGISwapChain, IID_IDXGISwapChain, IID_IDXGIDeviceSubObject, IID_IDXGIObject> {
public:
    SwapChain(Device* device, const DXGI_SWAP_CHAIN_DESC& desc, Texture2D* backBuffer)
        : device_(device), desc_(desc), backBuffer_(backBuffer) {
        device_->AddRef();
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
        bool knowsRefresh = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                            mode.refresh_rate > 0;
        vblank_ = knowsRefresh && SDL_GL_SetSwapInterval(1) == 0;
        swapInterval_ = vblank_ ? 1 : 0;
        if (!vblank_) SDL_GL_SetSwapInterval(0);
        if (knowsRefresh) displayPeriod_ = std::chrono::duration<double>(1.0 / mode.refresh_rate);
    }

    ~SwapChain() override {
        if (device_->makeCurrent()) glDeleteFramebuffers(1, &readFramebuffer_);
        backBuffer_->Release();
        device_->Release();
    }

    HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) override {
        if (SyncInterval > 4) {
            reportError("IDXGISwapChain::Present", "sync interval %u (0 to 4)", SyncInterval);
            return DXGI_ERROR_INVALID_CALL;
        }
        if (Flags & DXGI_PRESENT_TEST) return S_OK;
        SDL_Window* window = device_->makeCurrentOnOutputWindow();
        if (window == nullptr) {
            if (!warnedNoWindow_) {
                reportError("IDXGISwapChain::Present", "the output window is gone");
                warnedNoWindow_ = true;
            }
            return DXGI_ERROR_INVALID_CALL;
        }
        setSwapInterval(vblank_ ? static_cast<int>(SyncInterval) : 0);

        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        if (width > 0 && height > 0) {
            // Blits honour the scissor test: Direct3D's scissor state has no say here.
            GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
            if (scissor) glDisable(GL_SCISSOR_TEST);
            GLint srcWidth = static_cast<GLint>(desc_.BufferDesc.Width);
            GLint srcHeight = static_cast<GLint>(desc_.BufferDesc.Height);
            bool sameSize = srcWidth == width && srcHeight == height;
            // Row 0 of the back buffer (its top) goes to the top of the window. The window's
            // framebuffer is bound while it is drawn to and swapped: Mesa's swap only flushes
            // what went to the bound window framebuffer.
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitNamedFramebuffer(readFramebuffer_, 0, 0, 0, srcWidth, srcHeight, 0, height, width, 0,
                                   GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
            if (scissor) glEnable(GL_SCISSOR_TEST);
        }
        SDL_GL_SwapWindow(window);
        glBindFramebuffer(GL_FRAMEBUFFER, device_->boundFramebuffer());
        pace(SyncInterval);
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
    void setSwapInterval(int interval) {
        if (interval == swapInterval_) return;
        SDL_GL_SetSwapInterval(interval);
        swapInterval_ = interval;
    }

    void pace(UINT syncInterval) {
        Clock::time_point now = Clock::now();
        if (syncInterval == 0) return;
        if (vblank_) {
            // Trust the vertical blank, but check the first presents: if they come back far
            // faster than the display refreshes, the driver does not wait and we pace instead.
            if (checkedPresents_ < 10) {
                if (checkedPresents_ == 0) firstCheckedPresent_ = now;
                if (++checkedPresents_ == 10) {
                    std::chrono::duration<double> average = (now - firstCheckedPresent_) / 9.0;
                    if (average < displayPeriod_ * 0.5) {
                        vblank_ = false;
                        setSwapInterval(0);
                    }
                }
            }
            if (vblank_) return;
        }
        pacer_.wait(std::chrono::duration_cast<Clock::duration>(refreshPeriod_), syncInterval);
    }

    Device* device_;
    DXGI_SWAP_CHAIN_DESC desc_;
    Texture2D* backBuffer_;
    GLuint readFramebuffer_ = 0;
    bool vblank_ = false;
    int swapInterval_ = -1;
    std::chrono::duration<double> refreshPeriod_{1.0 / 60.0};
    std::chrono::duration<double> displayPeriod_{1.0 / 60.0};
    int checkedPresents_ = 0;
    Clock::time_point firstCheckedPresent_{};
    PresentPacer pacer_;
    bool warnedNoWindow_ = false;
};

}  // namespace
}  // namespace platform::gl

using platform::gl::reportError;

HRESULT WINAPI D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType,
                                             HMODULE Software, UINT Flags, UINT SDKVersion,
                                             DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                                             IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice) {
    const char* call = "D3D10CreateDeviceAndSwapChain";
    if (ppSwapChain) *ppSwapChain = nullptr;
    if (ppDevice) *ppDevice = nullptr;
    if (DriverType != D3D10_DRIVER_TYPE_HARDWARE) {
        reportError(call, "driver type %d is not supported (only D3D10_DRIVER_TYPE_HARDWARE)",
                    static_cast<int>(DriverType));
        return DriverType == D3D10_DRIVER_TYPE_REFERENCE || DriverType == D3D10_DRIVER_TYPE_NULL ||
                       DriverType == D3D10_DRIVER_TYPE_SOFTWARE || DriverType == D3D10_DRIVER_TYPE_WARP
                   ? DXGI_ERROR_UNSUPPORTED
                   : E_INVALIDARG;
    }
    if (pAdapter != nullptr || Software != nullptr) {
        reportError(call, "only the default adapter (null) and no software module are supported");
        return E_INVALIDARG;
    }
    if ((Flags & ~static_cast<UINT>(D3D10_CREATE_DEVICE_SINGLETHREADED)) != 0) {
        reportError(call, "creation flags 0x%x are not supported (0 or SINGLETHREADED)", Flags);
        return E_INVALIDARG;
    }
    if (SDKVersion != D3D10_SDK_VERSION) {
        reportError(call, "SDK version %u, this layer is D3D10_SDK_VERSION %d", SDKVersion,
                    D3D10_SDK_VERSION);
        return E_INVALIDARG;
    }
    if (pSwapChainDesc == nullptr || ppSwapChain == nullptr || ppDevice == nullptr) {
        reportError(call, "the description and both out-pointers are needed");
        return E_INVALIDARG;
    }
    DXGI_SWAP_CHAIN_DESC desc = *pSwapChainDesc;
    SDL_Window* window = platform::sdlWindowFromHandle(desc.OutputWindow);
    if (window == nullptr) {
        reportError(call, "OutputWindow is not a live window made by CreateWindowExA");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (desc.BufferCount == 0 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0 ||
        !desc.Windowed || desc.SwapEffect != DXGI_SWAP_EFFECT_DISCARD) {
        reportError(call, "supported: one or more buffers, no multisampling, windowed, "
                    "DXGI_SWAP_EFFECT_DISCARD");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (!platform::gl::backBufferFormat(desc.BufferDesc.Format)) {
        reportError(call, "back-buffer format %s is not supported",
                    platform::gl::formatName(desc.BufferDesc.Format));
        return DXGI_ERROR_INVALID_CALL;
    }
    // Width or height 0: the window's client size, as DXGI does.
    if (desc.BufferDesc.Width == 0 || desc.BufferDesc.Height == 0) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (desc.BufferDesc.Width == 0) desc.BufferDesc.Width = static_cast<UINT>(std::max(width, 1));
        if (desc.BufferDesc.Height == 0) desc.BufferDesc.Height = static_cast<UINT>(std::max(height, 1));
    }

    platform::gl::Device* device = platform::gl::Device::create(desc.OutputWindow, window);
    if (device == nullptr) return DXGI_ERROR_UNSUPPORTED;

    D3D10_TEXTURE2D_DESC bufferDesc{};
    bufferDesc.Width = desc.BufferDesc.Width;
    bufferDesc.Height = desc.BufferDesc.Height;
    bufferDesc.MipLevels = 1;
    bufferDesc.ArraySize = 1;
    bufferDesc.Format = desc.BufferDesc.Format;
    bufferDesc.SampleDesc = {1, 0};
    bufferDesc.Usage = D3D10_USAGE_DEFAULT;
    bufferDesc.BindFlags = D3D10_BIND_RENDER_TARGET;
    if (desc.BufferUsage & DXGI_USAGE_SHADER_INPUT) bufferDesc.BindFlags |= D3D10_BIND_SHADER_RESOURCE;
    ID3D10Texture2D* backBuffer = nullptr;
    HRESULT result = device->CreateTexture2D(&bufferDesc, nullptr, &backBuffer);
    if (FAILED(result)) {
        device->Release();
        return result;
    }
    *ppSwapChain = new platform::gl::SwapChain(
        device, desc, static_cast<platform::gl::Texture2D*>(backBuffer));
    *ppDevice = device;
    return S_OK;
}
