// The device's lifetime, its GL context, and the Create* calls (validation.h checks the
// arguments, then the object is made).
#include "platform/d3d10/device.h"

#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/common/hung_work.h"
#include "platform/common/report.h"
#include "platform/common/window_handles.h"
#include "platform/d3d10/buffer.h"
#include "platform/d3d10/default_states.h"
#include "platform/d3d10/input_layout.h"
#include "platform/d3d10/output_view.h"
#include "platform/d3d10/shader_resource_view.h"
#include "platform/d3d10/texture_2d.h"
#include "platform/d3d10/validation.h"

namespace platform::gl {

Device* toDevice(ID3D10Device* device) { return static_cast<Device*>(device); }

// ---------------------------------------------------------------------------------------------
// Creation, lifetime, context

namespace {

// llvmpipe bins each frame's triangles into blocks that it allocates as the frame is drawn and
// frees when it is done: some 70 MB a frame at a million triangles. glibc gives the freed top of
// its heap back to the system once it passes the trim threshold, so every frame faulted all those
// pages in again (60,000 faults a second at a million triangles). From the device on, freed heap
// stays with the process for the next frame; the peak stays the frame's own. The model's
// preparation before the device runs under the allocator's defaults.
void keepFreedHeapForFrames() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

}  // namespace

Device* Device::create(HWND window, SDL_Window* sdlWindow) {
    const char* call = "D3D10CreateDeviceAndSwapChain";
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (context == nullptr) {
        reportError(call, "no OpenGL 4.5 core context on the window (%s)", SDL_GetError());
        return nullptr;
    }
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 45) {
        reportError(call, "OpenGL 4.5 is needed, the driver gives %d.%d", epoxy_gl_version() / 10,
                    epoxy_gl_version() % 10);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    keepFreedHeapForFrames();
    Device* device = new Device(window, sdlWindow, context);
    device->initialiseContext();
    return device;
}

Device::Device(HWND window, SDL_Window* sdlWindow, void* context)
    : window_(window), sdlWindow_(sdlWindow), context_(context),
      framebuffers_(
          [](const FramebufferKey& key) { return makeFramebuffer(key, "ID3D10Device::OMSetRenderTargets"); },
          [this](GLuint framebuffer) {
              prepareForChange();  // the recorded work may draw to it
              if (gl_.framebuffer == framebuffer) bindFramebuffer(gl_, nullFramebuffer_);
              if (bindings_.framebuffer == framebuffer) bindings_.framebuffer = nullFramebuffer_;
              glDeleteFramebuffers(1, &framebuffer);
          }) {
    noteObjectCreated();
}

void Device::initialiseContext() {
    GLint units = 0;
    GLint bindings = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &bindings);
    initialise(gl_, static_cast<GLuint>(std::clamp<GLint>(units, 0, PipelineBindings::kTextureSlots)),
               static_cast<GLuint>(std::max<GLint>(bindings, 0)));
    bindings_.uniformBuffers.assign(uniformBindings(), 0);

    // Direct3D's window origin and clip depth (see device.h).
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    glCreateVertexArrays(1, &emptyVao_);
    static const std::uint8_t zeros[64] = {};
    glCreateBuffers(1, &zeroBuffer_);
    glNamedBufferStorage(zeroBuffer_, sizeof zeros, zeros, 0);
    glCreateFramebuffers(1, &nullFramebuffer_);
    glNamedFramebufferParameteri(nullFramebuffer_, GL_FRAMEBUFFER_DEFAULT_WIDTH, 1);
    glNamedFramebufferParameteri(nullFramebuffer_, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 1);
    for (GLuint unit = 0; unit < textureUnits(); ++unit) bindTextureUnit(gl_, unit, 0);
    setPrimitiveRestart(gl_, false);
    bindDefaults();
}

// Recorded with the frame, as the calls that change these are.
void Device::bindDefaults() {
    for (GLuint unit = 0; unit < textureUnits(); ++unit) frame_.bindSampler(unit, 0);
    for (GLuint binding = 0; binding < uniformBindings(); ++binding) {
        frame_.bindUniformBuffer(binding, 0);
        bindings_.uniformBuffers[binding] = 0;
    }
    frame_.bindProgramPipeline(0);
    bindings_.pipeline = 0;
    VertexInput none;
    none.vertexArray = emptyVao_;
    frame_.attachVertexInput(none);
    bindings_.inputChanged = true;  // the next draw attaches its input again
    updateOutputFramebuffer();
    applyDefaultStates();
    // Direct3D 10's scissor rectangles start empty.
    const GLint empty[16][4] = {};
    frame_.setScissorBoxes(empty);
}

void Device::applyDefaultStates() {
    frame_.applyBlendState(defaultBlendDesc(), kDefaultBlendFactor, D3D10_DEFAULT_SAMPLE_MASK);
    frame_.applyDepthStencilState(defaultDepthStencilDesc(), 0);
    frame_.applyRasterizerState(defaultRasterizerDesc());
}

Device::~Device() {
    if (makeCurrent()) {
        framebuffers_.clear();
        glDeleteFramebuffers(1, &nullFramebuffer_);
        glDeleteBuffers(1, &zeroBuffer_);
        glDeleteVertexArrays(1, &emptyVao_);
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    // A hung device's context stays: deleting it would wait for the hung work.
    if (!removed_) SDL_GL_DeleteContext(context_);
    if (fallbackWindow_) SDL_DestroyWindow(fallbackWindow_);
    noteObjectDestroyed();
}

HRESULT STDMETHODCALLTYPE Device::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (riid != IID_IUnknown && riid != IID_ID3D10Device) return E_NOINTERFACE;
    *ppvObject = static_cast<ID3D10Device*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE Device::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE Device::Release() {
    ULONG left = --refs_;
    if (left == 0) {
        // The program's last reference: drop what the pipeline still holds, as Direct3D does;
        // the device itself stays until its last child is gone.
        releasing_ = true;
        ClearState();
        releasing_ = false;
        destroyIfUnused();
    }
    return left;
}

void Device::releaseInternalRef() {
    --internalRefs_;
    destroyIfUnused();
}

void holdDevice(Device* device) { device->addInternalRef(); }

void letGoOfDevice(Device* device) { device->releaseInternalRef(); }

ID3D10Device* deviceForCaller(Device* device) {
    device->AddRef();
    return device;
}

void Device::destroyIfUnused() {
    if (refs_ == 0 && internalRefs_ == 0 && !releasing_) delete this;
}

bool Device::makeCurrent() {
    if (removed_) return false;
    if (SDL_GL_GetCurrentContext() == context_) return true;
    if (contextLost_) return false;
    // The output window while it lives; after DestroyWindow a hidden window of our own, so the
    // program can still release its objects.
    SDL_Window* target = platform::sdlWindowFromHandle(window_) == sdlWindow_ ? sdlWindow_ : nullptr;
    if (target == nullptr) {
        if (fallbackWindow_ == nullptr) {
            fallbackWindow_ = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        }
        target = fallbackWindow_;
    }
    if (target == nullptr || SDL_GL_MakeCurrent(target, context_) != 0) {
        reportError("ID3D10Device",
                    "the OpenGL context cannot be made current (%s); "
                    "GL objects stay until the process ends",
                    SDL_GetError());
        contextLost_ = true;
        return false;
    }
    return true;
}

SDL_Window* Device::makeCurrentOnOutputWindow() {
    if (removed_ || platform::sdlWindowFromHandle(window_) != sdlWindow_) return nullptr;
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != sdlWindow_) {
        if (SDL_GL_MakeCurrent(sdlWindow_, context_) != 0) return nullptr;
    }
    return sdlWindow_;
}

bool Device::finishSentWork() {
    if (!makeCurrent()) return !removed_;
    GLsync done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(kHangLimit).count();
    const GLenum waited = glClientWaitSync(done, GL_SYNC_FLUSH_COMMANDS_BIT, static_cast<GLuint64>(limit));
    glDeleteSync(done);
    if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED) return true;
    if (waited == GL_WAIT_FAILED) return true;  // no answer: the swap waits as it always did
    reportError("ID3D10Device",
                "the frame's work did not finish within %lld s: the device is "
                "removed (DXGI_ERROR_DEVICE_HUNG) and draws nothing any more",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kHangLimit).count()));
    removed_ = true;
    platform::noteHungDriverWork();
    return false;
}

void Device::forgetTexture(GLuint texture) { framebuffers_.forgetTexture(texture); }

// ---------------------------------------------------------------------------------------------
// Resource creation: validate, then construct. A null out-pointer only checks the arguments.

namespace {

const D3D10_TEXTURE2D_DESC* textureDescOf(ID3D10Resource* resource) {
    Texture2D* texture = asTexture2D(resource);
    return texture ? &texture->desc() : nullptr;
}

// The common end of every Create*: `validated` is the argument check's result; then, with an
// out-pointer and the context current, `make` constructs the object. Memory running out on the
// way, the process's or GL's (GL_OUT_OF_MEMORY), fails the call with E_OUTOFMEMORY, as on
// Direct3D, and the part made is released.
template <class Iface, class Make>
HRESULT construct(const char* call, Device& device, Iface** out, HRESULT validated, Make make) {
    if (FAILED(validated)) return validated;
    if (out == nullptr) return S_FALSE;
    if (device.removed()) return DXGI_ERROR_DEVICE_REMOVED;
    if (!device.makeCurrent()) return E_FAIL;
    // Errors of earlier calls are not this one's (a context that reports lost for good stops it).
    for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
    }
    Iface* made = nullptr;
    try {
        made = make();
    } catch (const std::bad_alloc&) {
        reportError(call, "out of memory");
        return E_OUTOFMEMORY;
    }
    if (glGetError() == GL_OUT_OF_MEMORY) {
        made->Release();
        reportError(call, "out of memory (GL_OUT_OF_MEMORY)");
        return E_OUTOFMEMORY;
    }
    *out = made;
    return S_OK;
}

template <class Iface>
void clearOut(Iface** out) {
    if (out) *out = nullptr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Device::CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                               const D3D10_SUBRESOURCE_DATA* pInitialData,
                                               ID3D10Buffer** ppBuffer) {
    clearOut(ppBuffer);
    return construct("ID3D10Device::CreateBuffer", *this, ppBuffer, validateBuffer(pDesc, pInitialData), [&] {
        return new Buffer(this, *pDesc, pInitialData ? pInitialData->pSysMem : nullptr);
    });
}

HRESULT STDMETHODCALLTYPE Device::CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                                  const D3D10_SUBRESOURCE_DATA* pInitialData,
                                                  ID3D10Texture2D** ppTexture2D) {
    clearOut(ppTexture2D);
    D3D10_TEXTURE2D_DESC desc{};
    const TextureFormat* format = nullptr;
    return construct("ID3D10Device::CreateTexture2D", *this, ppTexture2D,
                     validateTexture2D(pDesc, pInitialData, desc, format),
                     [&] { return new Texture2D(this, desc, *format, pInitialData); });
}

namespace {

// CreateRenderTargetView and CreateDepthStencilView: one mip of a texture.
template <class View, class Desc, class Iface>
HRESULT createOutputView(const char* call, Device& device, ID3D10Resource* resource, const Desc* desc,
                         Iface** out, HRESULT (*validate)(const D3D10_TEXTURE2D_DESC*, const Desc*, UINT&)) {
    clearOut(out);
    UINT mip = 0;
    return construct(call, device, out, validate(textureDescOf(resource), desc, mip),
                     [&] { return new View(&device, asTexture2D(resource), mip); });
}

}  // namespace

HRESULT STDMETHODCALLTYPE Device::CreateRenderTargetView(ID3D10Resource* pResource,
                                                         const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                         ID3D10RenderTargetView** ppRTView) {
    return createOutputView<RenderTargetView>("ID3D10Device::CreateRenderTargetView", *this, pResource, pDesc,
                                              ppRTView, validateRenderTargetView);
}

HRESULT STDMETHODCALLTYPE Device::CreateDepthStencilView(ID3D10Resource* pResource,
                                                         const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                         ID3D10DepthStencilView** ppDepthStencilView) {
    return createOutputView<DepthStencilView>("ID3D10Device::CreateDepthStencilView", *this, pResource, pDesc,
                                              ppDepthStencilView, validateDepthStencilView);
}

HRESULT STDMETHODCALLTYPE Device::CreateShaderResourceView(ID3D10Resource* pResource,
                                                           const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                           ID3D10ShaderResourceView** ppSRView) {
    clearOut(ppSRView);
    UINT first = 0;
    UINT count = 0;
    return construct("ID3D10Device::CreateShaderResourceView", *this, ppSRView,
                     validateShaderResourceView(textureDescOf(pResource), pDesc, first, count),
                     [&] { return new ShaderResourceView(this, asTexture2D(pResource), first, count); });
}

HRESULT STDMETHODCALLTYPE Device::CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                                    UINT NumElements,
                                                    const void* pShaderBytecodeWithInputSignature,
                                                    SIZE_T BytecodeLength,
                                                    ID3D10InputLayout** ppInputLayout) {
    clearOut(ppInputLayout);
    std::vector<VertexAttribute> attributes;
    return construct("ID3D10Device::CreateInputLayout", *this, ppInputLayout,
                     validateInputLayout(pInputElementDescs, NumElements, pShaderBytecodeWithInputSignature,
                                         BytecodeLength, attributes),
                     [&] { return new InputLayout(this, attributes); });
}

}  // namespace platform::gl
