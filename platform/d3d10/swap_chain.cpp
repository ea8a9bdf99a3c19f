// The swap chain and D3D10CreateDeviceAndSwapChain.
//
// The back buffer is an ordinary texture of the device. Present copies it to the window's
// default framebuffer, flipped (texture row 0 is the top row, the window's row 0 the bottom)
// and stretched to the window's current drawable size, as a windowed DXGI swap chain stretches
// its buffer over the client area. Nothing is re-created when the window changes size.
//
// When the window's drawable is the buffer's size (the usual case), the copy is one triangle
// drawn with a program of the swap chain's own that fetches each texel: the driver keeps that
// program's compiled form in its disk cache, where a framebuffer blit between formats has it
// build its own internal shaders again in every process (some 40 ms on the first Present with
// llvmpipe). A stretched copy is a linear blit.
//
// Sync interval 1 waits for the vertical blank where the display has one. Where it has none (a
// virtual X server, the offscreen driver: the swap-interval call fails or the display reports
// no refresh rate, or presents keep coming back far faster than the refresh: VblankCheck), Present
// is paced at the swap chain's refresh rate instead (PresentPacer), so that animation counted
// in frames runs at the same speed everywhere.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/d3d10/default_states.h"
#include "platform/d3d10/device.h"
#include "platform/d3d10/present_pacer.h"
#include "platform/d3d10/present_stats.h"
#include "platform/d3d10/texture_2d.h"
#include "platform/d3d10/validation.h"
#include "platform/d3d10/vblank_check.h"
#include "platform/win32/window_handles.h"

namespace platform::gl {
namespace {

using Clock = std::chrono::steady_clock;

// One triangle over the whole viewport; each window pixel takes the back buffer's texel of its
// row counted from the top.
const char* const kCopyVertexShader = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() {
    gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
}
)";
const char* const kCopyFragmentShader = R"(#version 450
layout(binding = 0) uniform sampler2D image;
layout(location = 0) out vec4 color;
void main() {
    ivec2 size = textureSize(image, 0);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    color = texelFetch(image, ivec2(pixel.x, size.y - 1 - pixel.y), 0);
}
)";

// The same-size copy to the window: its program pipeline, and the states it draws with (no
// blending, depth or stencil test, culling or scissor; every channel written).
class WindowCopy {
public:
    WindowCopy() {
        vertex_ = glCreateShaderProgramv(GL_VERTEX_SHADER, 1, &kCopyVertexShader);
        fragment_ = glCreateShaderProgramv(GL_FRAGMENT_SHADER, 1, &kCopyFragmentShader);
        glCreateProgramPipelines(1, &pipeline_);
        glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertex_);
        glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, fragment_);
        ready_ = linked(vertex_) && linked(fragment_);
        depthStencil_ = defaultDepthStencilDesc();
        depthStencil_.DepthEnable = FALSE;
        depthStencil_.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ZERO;
        rasterizer_ = defaultRasterizerDesc();
        rasterizer_.CullMode = D3D10_CULL_NONE;
    }

    // Deletes the GL objects; the device's context must be current.
    void destroy(GlStateCache& cache) {
        forgetProgramPipeline(cache, pipeline_);
        glDeleteProgramPipelines(1, &pipeline_);
        glDeleteProgram(vertex_);
        glDeleteProgram(fragment_);
    }

    // False when the driver could not build the program (the caller blits instead).
    bool ready() const { return ready_; }

    // Draws `texture` over the bound window framebuffer of `width` x `height`, then puts back
    // every binding and state it changed, so that the device's record and GL agree as before.
    void draw(GlStateCache& cache, GLuint emptyVertexArray, GLuint texture, GLint width, GLint height) {
        const GlStoredState before = storeState(cache, 0);
        GLfloat viewport[4] = {};
        glGetFloati_v(GL_VIEWPORT, 0, viewport);

        bindProgramPipeline(cache, pipeline_);
        bindVertexArray(cache, emptyVertexArray);
        bindTextureUnit(cache, 0, texture);
        bindSampler(cache, 0, 0);
        applyBlendState(cache, defaultBlendDesc(), kDefaultBlendFactor, D3D10_DEFAULT_SAMPLE_MASK);
        applyDepthStencilState(cache, depthStencil_, 0);
        applyRasterizerState(cache, rasterizer_);
        glViewportIndexedf(0, 0.0f, 0.0f, static_cast<GLfloat>(width), static_cast<GLfloat>(height));
        glDrawArrays(GL_TRIANGLES, 0, 3);

        glViewportIndexedf(0, viewport[0], viewport[1], viewport[2], viewport[3]);
        restoreState(cache, before);
    }

private:
    static bool linked(GLuint program) {
        GLint status = GL_FALSE;
        if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status == GL_TRUE;
    }

    GLuint vertex_ = 0;
    GLuint fragment_ = 0;
    GLuint pipeline_ = 0;
    bool ready_ = false;
    D3D10_DEPTH_STENCIL_DESC depthStencil_{};
    D3D10_RASTERIZER_DESC rasterizer_{};
};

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
        bool knowsRefresh = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
                            mode.refresh_rate > 0;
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
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        // The window needs the image when it is new, and when the window lost or resized what
        // it showed.
        const unsigned exposures = windowExposures(desc_.OutputWindow);
        const bool show = drawn || !shownOnce_ || exposures != shownExposures_ || width != shownWidth_ ||
                          height != shownHeight_;
        if (show) {
            copyToWindow(window, width, height);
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
    // The back buffer to the window's framebuffer, and the swap.
    void copyToWindow(SDL_Window* window, int width, int height) {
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
                windowCopy_.draw(device_->glState(), device_->emptyVertexArray(), backBuffer_->name(),
                                 width, height);
            } else {
                blitWholeFramebuffer(device_->glState(), readFramebuffer_, srcWidth, srcHeight, 0, 0,
                                     height, width, 0, sameSize ? GL_NEAREST : GL_LINEAR);
            }
        }
        SDL_GL_SwapWindow(window);
        device_->bindOutputFramebuffer();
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

// Width or height 0: the window's client size, as DXGI does.
void fillClientSize(DXGI_SWAP_CHAIN_DESC& desc, SDL_Window* window) {
    if (desc.BufferDesc.Width != 0 && desc.BufferDesc.Height != 0) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (desc.BufferDesc.Width == 0) desc.BufferDesc.Width = static_cast<UINT>(std::max(width, 1));
    if (desc.BufferDesc.Height == 0) desc.BufferDesc.Height = static_cast<UINT>(std::max(height, 1));
}

// The back buffer: a render target of the swap chain's size and format (and a shader resource
// when the program asks for DXGI_USAGE_SHADER_INPUT).
D3D10_TEXTURE2D_DESC backBufferDesc(const DXGI_SWAP_CHAIN_DESC& desc) {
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
    return bufferDesc;
}

}  // namespace
}  // namespace platform::gl

HRESULT WINAPI D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType,
                                             HMODULE Software, UINT Flags, UINT SDKVersion,
                                             DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                                             IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice) {
    if (ppSwapChain) *ppSwapChain = nullptr;
    if (ppDevice) *ppDevice = nullptr;
    HRESULT valid = platform::gl::validateDeviceAndSwapChain(pAdapter, DriverType, Software, Flags,
                                                             SDKVersion, pSwapChainDesc, ppSwapChain,
                                                             ppDevice);
    if (FAILED(valid)) return valid;
    DXGI_SWAP_CHAIN_DESC desc = *pSwapChainDesc;
    SDL_Window* window = platform::sdlWindowFromHandle(desc.OutputWindow);
    if (window == nullptr) {
        platform::reportError("D3D10CreateDeviceAndSwapChain",
                              "OutputWindow is not a live window made by CreateWindowExA");
        return DXGI_ERROR_INVALID_CALL;
    }
    valid = platform::gl::validateSwapChain(desc);
    if (FAILED(valid)) return valid;
    platform::gl::fillClientSize(desc, window);

    platform::gl::Device* device = platform::gl::Device::create(desc.OutputWindow, window);
    if (device == nullptr) return DXGI_ERROR_UNSUPPORTED;

    D3D10_TEXTURE2D_DESC bufferDesc = platform::gl::backBufferDesc(desc);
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
