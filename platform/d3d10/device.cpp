#include "platform/d3d10/device.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/d3d10/effect_binding.h"
#include "platform/d3d10/resources.h"
#include "platform/win32/window_handles.h"

namespace platform::gl {

void reportError(const char* call, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", call, text);
}

GLenum glCompare(D3D10_COMPARISON_FUNC func) {
    switch (func) {
    case D3D10_COMPARISON_NEVER: return GL_NEVER;
    case D3D10_COMPARISON_LESS: return GL_LESS;
    case D3D10_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D10_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D10_COMPARISON_GREATER: return GL_GREATER;
    case D3D10_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D10_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    case D3D10_COMPARISON_ALWAYS: return GL_ALWAYS;
    }
    reportError("ID3D10Device", "unknown comparison function %d, using ALWAYS", static_cast<int>(func));
    return GL_ALWAYS;
}

namespace {

// Holds a reference to what a binding slot names, as Direct3D does: the new object first, so
// rebinding the same object never drops it to zero.
template <class T>
void rebind(T*& slot, T* value) {
    if (value) value->AddRef();
    T* old = slot;
    slot = value;
    if (old) old->Release();
}

GLenum glBlendFactor(D3D10_BLEND blend) {
    switch (blend) {
    case D3D10_BLEND_ZERO: return GL_ZERO;
    case D3D10_BLEND_ONE: return GL_ONE;
    case D3D10_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case D3D10_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3D10_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case D3D10_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3D10_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case D3D10_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3D10_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case D3D10_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3D10_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    // Direct3D has one blend factor for colour and alpha; GL's constant colour is it.
    case D3D10_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D10_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case D3D10_BLEND_SRC1_COLOR: return GL_SRC1_COLOR;
    case D3D10_BLEND_INV_SRC1_COLOR: return GL_ONE_MINUS_SRC1_COLOR;
    case D3D10_BLEND_SRC1_ALPHA: return GL_SRC1_ALPHA;
    case D3D10_BLEND_INV_SRC1_ALPHA: return GL_ONE_MINUS_SRC1_ALPHA;
    }
    reportError("ID3D10Device", "unknown blend factor %d, using ONE", static_cast<int>(blend));
    return GL_ONE;
}

GLenum glBlendOp(D3D10_BLEND_OP op) {
    switch (op) {
    case D3D10_BLEND_OP_ADD: return GL_FUNC_ADD;
    case D3D10_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D10_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D10_BLEND_OP_MIN: return GL_MIN;
    case D3D10_BLEND_OP_MAX: return GL_MAX;
    }
    reportError("ID3D10Device", "unknown blend operation %d, using ADD", static_cast<int>(op));
    return GL_FUNC_ADD;
}

GLenum glStencilOp(D3D10_STENCIL_OP op) {
    switch (op) {
    case D3D10_STENCIL_OP_KEEP: return GL_KEEP;
    case D3D10_STENCIL_OP_ZERO: return GL_ZERO;
    case D3D10_STENCIL_OP_REPLACE: return GL_REPLACE;
    case D3D10_STENCIL_OP_INCR_SAT: return GL_INCR;
    case D3D10_STENCIL_OP_DECR_SAT: return GL_DECR;
    case D3D10_STENCIL_OP_INVERT: return GL_INVERT;
    case D3D10_STENCIL_OP_INCR: return GL_INCR_WRAP;
    case D3D10_STENCIL_OP_DECR: return GL_DECR_WRAP;
    }
    reportError("ID3D10Device", "unknown stencil operation %d, using KEEP", static_cast<int>(op));
    return GL_KEEP;
}

void enable(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

bool isSystemValue(const char* semantic) { return strncasecmp(semantic, "SV_", 3) == 0; }

UINT fullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    while ((width | height) >> levels) ++levels;
    return levels;
}

}  // namespace

D3D10_BLEND_DESC defaultBlendDesc() {
    D3D10_BLEND_DESC desc{};
    desc.SrcBlend = D3D10_BLEND_ONE;
    desc.DestBlend = D3D10_BLEND_ZERO;
    desc.BlendOp = D3D10_BLEND_OP_ADD;
    desc.SrcBlendAlpha = D3D10_BLEND_ONE;
    desc.DestBlendAlpha = D3D10_BLEND_ZERO;
    desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    for (UINT8& mask : desc.RenderTargetWriteMask) mask = D3D10_COLOR_WRITE_ENABLE_ALL;
    return desc;
}

D3D10_DEPTH_STENCIL_DESC defaultDepthStencilDesc() {
    D3D10_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D10_COMPARISON_LESS;
    desc.StencilEnable = FALSE;
    desc.StencilReadMask = D3D10_DEFAULT_STENCIL_READ_MASK;
    desc.StencilWriteMask = D3D10_DEFAULT_STENCIL_WRITE_MASK;
    desc.FrontFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP,
                      D3D10_COMPARISON_ALWAYS};
    desc.BackFace = desc.FrontFace;
    return desc;
}

D3D10_RASTERIZER_DESC defaultRasterizerDesc() {
    D3D10_RASTERIZER_DESC desc{};
    desc.FillMode = D3D10_FILL_SOLID;
    desc.CullMode = D3D10_CULL_BACK;
    desc.FrontCounterClockwise = FALSE;
    desc.DepthClipEnable = TRUE;
    return desc;
}

Device* toDevice(ID3D10Device* device) { return static_cast<Device*>(device); }

// ---------------------------------------------------------------------------------------------
// Creation, lifetime, context

Device* Device::create(HWND window, SDL_Window* sdlWindow) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (context == nullptr) {
        reportError("D3D10CreateDeviceAndSwapChain", "no OpenGL 4.5 core context on the window (%s)",
                    SDL_GetError());
        return nullptr;
    }
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 45) {
        reportError("D3D10CreateDeviceAndSwapChain", "OpenGL 4.5 is needed, the driver gives %d.%d",
                    epoxy_gl_version() / 10, epoxy_gl_version() % 10);
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    Device* device = new Device(window, sdlWindow, context);
    device->initialiseContext();
    return device;
}

Device::Device(HWND window, SDL_Window* sdlWindow, void* context)
    : window_(window), sdlWindow_(sdlWindow), context_(context) {
    noteObjectCreated();
}

void Device::initialiseContext() {
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &maxTextureUnits_);
    maxTextureUnits_ = std::min<GLint>(maxTextureUnits_, D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT);
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &maxUniformBuffers_);
    shaderResources_.assign(static_cast<size_t>(maxTextureUnits_), nullptr);
    samplers_.assign(static_cast<size_t>(maxTextureUnits_), 0);
    uniformBuffers_.assign(static_cast<size_t>(maxUniformBuffers_), 0);

    // Direct3D's window origin and clip depth (see device.h).
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Direct3D 10's scissor rectangles start empty.
    glScissor(0, 0, 0, 0);

    // Core GL needs a vertex array even for draws that read no vertex buffer, and a buffer to
    // read zeros from where a layout's slot has none bound.
    glCreateVertexArrays(1, &emptyVao_);
    glBindVertexArray(emptyVao_);
    static const std::uint8_t zeros[64] = {};
    glCreateBuffers(1, &zeroBuffer_);
    glNamedBufferStorage(zeroBuffer_, sizeof zeros, zeros, 0);
    // With no render target bound, draws go to a framebuffer without attachments, never to
    // the window.
    glCreateFramebuffers(1, &nullFramebuffer_);
    glNamedFramebufferParameteri(nullFramebuffer_, GL_FRAMEBUFFER_DEFAULT_WIDTH, 1);
    glNamedFramebufferParameteri(nullFramebuffer_, GL_FRAMEBUFFER_DEFAULT_HEIGHT, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, nullFramebuffer_);
    boundFramebuffer_ = nullFramebuffer_;

    static const FLOAT ones[4] = {1, 1, 1, 1};
    applyBlendState(defaultBlendDesc(), ones, D3D10_DEFAULT_SAMPLE_MASK, true);
    applyDepthStencilState(defaultDepthStencilDesc(), 0, true);
    applyRasterizerState(defaultRasterizerDesc(), true);
}

Device::~Device() {
    if (makeCurrent()) {
        for (const FramebufferEntry& entry : framebuffers_) {
            glDeleteFramebuffers(1, &entry.framebuffer);
        }
        glDeleteFramebuffers(1, &nullFramebuffer_);
        glDeleteBuffers(1, &zeroBuffer_);
        glDeleteVertexArrays(1, &emptyVao_);
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
    SDL_GL_DeleteContext(context_);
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

void Device::destroyIfUnused() {
    if (refs_ == 0 && internalRefs_ == 0 && !releasing_) delete this;
}

bool Device::makeCurrent() {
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
        reportError("ID3D10Device", "the OpenGL context cannot be made current (%s); "
                    "GL objects stay until the process ends", SDL_GetError());
        contextLost_ = true;
        return false;
    }
    return true;
}

SDL_Window* Device::makeCurrentOnOutputWindow() {
    if (platform::sdlWindowFromHandle(window_) != sdlWindow_) return nullptr;
    if (SDL_GL_GetCurrentContext() != context_ || SDL_GL_GetCurrentWindow() != sdlWindow_) {
        if (SDL_GL_MakeCurrent(sdlWindow_, context_) != 0) return nullptr;
    }
    return sdlWindow_;
}

// ---------------------------------------------------------------------------------------------
// Input assembly

void STDMETHODCALLTYPE Device::IASetInputLayout(ID3D10InputLayout* pInputLayout) {
    rebind(inputLayout_, static_cast<InputLayout*>(pInputLayout));
    inputDirty_ = true;
}

void STDMETHODCALLTYPE Device::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                                  ID3D10Buffer* const* ppVertexBuffers,
                                                  const UINT* pStrides, const UINT* pOffsets) {
    if (StartSlot >= D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        NumBuffers > D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT - StartSlot) {
        reportError("ID3D10Device::IASetVertexBuffers", "slots %u to %u do not exist", StartSlot,
                    StartSlot + NumBuffers);
        return;
    }
    for (UINT i = 0; i < NumBuffers; ++i) {
        UINT slot = StartSlot + i;
        Buffer* buffer = ppVertexBuffers ? static_cast<Buffer*>(ppVertexBuffers[i]) : nullptr;
        if (buffer && !(buffer->desc().BindFlags & D3D10_BIND_VERTEX_BUFFER)) {
            reportError("ID3D10Device::IASetVertexBuffers",
                        "the buffer for slot %u was not created with D3D10_BIND_VERTEX_BUFFER", slot);
            buffer = nullptr;
        }
        rebind(vertexBuffers_[slot], buffer);
        strides_[slot] = pStrides ? pStrides[i] : 0;
        offsets_[slot] = pOffsets ? pOffsets[i] : 0;
    }
    inputDirty_ = true;
}

void STDMETHODCALLTYPE Device::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                                UINT Offset) {
    Buffer* buffer = static_cast<Buffer*>(pIndexBuffer);
    if (buffer && Format != DXGI_FORMAT_R16_UINT && Format != DXGI_FORMAT_R32_UINT) {
        reportError("ID3D10Device::IASetIndexBuffer", "index format %s is neither R16_UINT nor R32_UINT",
                    formatName(Format));
        buffer = nullptr;
    }
    if (buffer && !(buffer->desc().BindFlags & D3D10_BIND_INDEX_BUFFER)) {
        reportError("ID3D10Device::IASetIndexBuffer",
                    "the buffer was not created with D3D10_BIND_INDEX_BUFFER");
        buffer = nullptr;
    }
    rebind(indexBuffer_, buffer);
    indexType_ = Format == DXGI_FORMAT_R16_UINT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    indexSize_ = Format == DXGI_FORMAT_R16_UINT ? 2 : 4;
    indexOffset_ = Offset;
    inputDirty_ = true;
}

void STDMETHODCALLTYPE Device::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
    switch (Topology) {
    case D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED: primitiveMode_ = 0; return;
    case D3D10_PRIMITIVE_TOPOLOGY_POINTLIST: primitiveMode_ = GL_POINTS; return;
    case D3D10_PRIMITIVE_TOPOLOGY_LINELIST: primitiveMode_ = GL_LINES; return;
    case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP: primitiveMode_ = GL_LINE_STRIP; return;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST: primitiveMode_ = GL_TRIANGLES; return;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP: primitiveMode_ = GL_TRIANGLE_STRIP; return;
    case D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ: primitiveMode_ = GL_LINES_ADJACENCY; return;
    case D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ: primitiveMode_ = GL_LINE_STRIP_ADJACENCY; return;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ: primitiveMode_ = GL_TRIANGLES_ADJACENCY; return;
    case D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ:
        primitiveMode_ = GL_TRIANGLE_STRIP_ADJACENCY;
        return;
    }
    reportError("ID3D10Device::IASetPrimitiveTopology", "unknown topology %d", static_cast<int>(Topology));
    primitiveMode_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Draws

bool Device::prepareDraw(const char* call) {
    if (!makeCurrent()) return false;
    // Direct3D draws nothing without a vertex shader or a topology. Said once, not every frame.
    if (pipeline_ == 0) {
        if (!warnedDrawWithoutShaders_) {
            reportError(call, "no shaders are bound (apply an effect pass first); nothing drawn "
                        "(said once)");
            warnedDrawWithoutShaders_ = true;
        }
        return false;
    }
    if (primitiveMode_ == 0) {
        if (!warnedDrawWithoutTopology_) {
            reportError(call, "no primitive topology is set; nothing drawn (said once)");
            warnedDrawWithoutTopology_ = true;
        }
        return false;
    }
    // Direct3D 10 cuts strips at the all-ones index; in lists that index is just a vertex
    // number. GL's restart applies to every topology, so it is on for strips only.
    bool strip = primitiveMode_ == GL_LINE_STRIP || primitiveMode_ == GL_TRIANGLE_STRIP ||
                 primitiveMode_ == GL_LINE_STRIP_ADJACENCY ||
                 primitiveMode_ == GL_TRIANGLE_STRIP_ADJACENCY;
    if (strip != primitiveRestart_) {
        enable(GL_PRIMITIVE_RESTART_FIXED_INDEX, strip);
        primitiveRestart_ = strip;
    }
    if (inputDirty_) {
        GLuint vertexArray = inputLayout_ ? inputLayout_->vertexArray() : emptyVao_;
        glBindVertexArray(vertexArray);
        if (inputLayout_) {
            for (UINT slot = 0; slot < D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
                if (!(inputLayout_->slotMask & (1u << slot))) continue;
                const Buffer* buffer = vertexBuffers_[slot];
                // A slot without a buffer reads zeros, as in Direct3D.
                glVertexArrayVertexBuffer(vertexArray, slot, buffer ? buffer->name() : zeroBuffer_,
                                          buffer ? static_cast<GLintptr>(offsets_[slot]) : 0,
                                          buffer ? static_cast<GLsizei>(strides_[slot]) : 0);
            }
            glVertexArrayElementBuffer(vertexArray, indexBuffer_ ? indexBuffer_->name() : 0);
        }
        inputDirty_ = false;
    }
    return true;
}

void STDMETHODCALLTYPE Device::Draw(UINT VertexCount, UINT StartVertexLocation) {
    if (VertexCount == 0 || !prepareDraw("ID3D10Device::Draw")) return;
    glDrawArrays(primitiveMode_, static_cast<GLint>(StartVertexLocation),
                 static_cast<GLsizei>(VertexCount));
}

void STDMETHODCALLTYPE Device::DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                           INT BaseVertexLocation) {
    if (IndexCount == 0 || !prepareDraw("ID3D10Device::DrawIndexed")) return;
    if (indexBuffer_ == nullptr) {
        reportError("ID3D10Device::DrawIndexed", "no index buffer is bound; nothing drawn");
        return;
    }
    if (inputLayout_ == nullptr) glVertexArrayElementBuffer(emptyVao_, indexBuffer_->name());
    std::uintptr_t start = indexOffset_ + static_cast<std::uintptr_t>(StartIndexLocation) * indexSize_;
    glDrawElementsBaseVertex(primitiveMode_, static_cast<GLsizei>(IndexCount), indexType_,
                             reinterpret_cast<const void*>(start), BaseVertexLocation);
    if (inputLayout_ == nullptr) glVertexArrayElementBuffer(emptyVao_, 0);
}

// ---------------------------------------------------------------------------------------------
// Output merger and rasterizer

bool Device::boundForOutput(const Texture2D* texture) const {
    for (const RenderTargetView* view : renderTargets_) {
        if (view && view->texture() == texture) return true;
    }
    return depthStencil_ && depthStencil_->texture() == texture;
}

void Device::unbindShaderResourcesOf(const Texture2D* texture) {
    for (size_t unit = 0; unit < shaderResources_.size(); ++unit) {
        ShaderResourceView* view = shaderResources_[unit];
        if (view == nullptr || view->texture() != texture) continue;
        if (!warnedOutputWhileRead_) {
            reportError("ID3D10Device::OMSetRenderTargets",
                        "a texture bound for reading (unit %zu) is now bound for output; its "
                        "shader-resource binding is removed, as Direct3D 10 does (said once)",
                        unit);
            warnedOutputWhileRead_ = true;
        }
        glBindTextureUnit(static_cast<GLuint>(unit), 0);
        rebind(shaderResources_[unit], static_cast<ShaderResourceView*>(nullptr));
    }
}

void STDMETHODCALLTYPE Device::OMSetRenderTargets(UINT NumViews,
                                                  ID3D10RenderTargetView* const* ppRenderTargetViews,
                                                  ID3D10DepthStencilView* pDepthStencilView) {
    if (NumViews > D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT) {
        reportError("ID3D10Device::OMSetRenderTargets", "%u render targets, at most %d", NumViews,
                    D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT);
        return;
    }
    if (!makeCurrent()) return;
    for (UINT slot = 0; slot < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        ID3D10RenderTargetView* view =
            slot < NumViews && ppRenderTargetViews ? ppRenderTargetViews[slot] : nullptr;
        rebind(renderTargets_[slot], static_cast<RenderTargetView*>(view));
    }
    rebind(depthStencil_, static_cast<DepthStencilView*>(pDepthStencilView));
    // The hazard rule: what is bound for output is not bound for reading.
    for (const RenderTargetView* view : renderTargets_) {
        if (view) unbindShaderResourcesOf(view->texture());
    }
    if (depthStencil_) unbindShaderResourcesOf(depthStencil_->texture());
    bindFramebuffer();
}

GLuint Device::framebufferFor(const GLuint textures[9], const UINT mips[9]) {
    for (const FramebufferEntry& entry : framebuffers_) {
        if (std::equal(textures, textures + 9, entry.textures) &&
            std::equal(mips, mips + 9, entry.mips)) {
            return entry.framebuffer;
        }
    }
    FramebufferEntry entry{};
    std::copy(textures, textures + 9, entry.textures);
    std::copy(mips, mips + 9, entry.mips);
    glCreateFramebuffers(1, &entry.framebuffer);
    // Render target slot i is draw buffer i, which the pixel shader's SV_Target i writes.
    GLenum drawBuffers[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT];
    GLsizei drawBufferCount = 0;
    for (GLuint slot = 0; slot < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        drawBuffers[slot] = GL_NONE;
        if (textures[slot] == 0) continue;
        glNamedFramebufferTexture(entry.framebuffer, GL_COLOR_ATTACHMENT0 + slot, textures[slot],
                                  static_cast<GLint>(mips[slot]));
        drawBuffers[slot] = GL_COLOR_ATTACHMENT0 + slot;
        drawBufferCount = static_cast<GLsizei>(slot + 1);
    }
    if (drawBufferCount > 0) {
        glNamedFramebufferDrawBuffers(entry.framebuffer, drawBufferCount, drawBuffers);
    } else {
        glNamedFramebufferDrawBuffer(entry.framebuffer, GL_NONE);
        glNamedFramebufferReadBuffer(entry.framebuffer, GL_NONE);
    }
    if (textures[8] != 0) {
        glNamedFramebufferTexture(entry.framebuffer, GL_DEPTH_ATTACHMENT, textures[8],
                                  static_cast<GLint>(mips[8]));
    }
    GLenum status = glCheckNamedFramebufferStatus(entry.framebuffer, GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        reportError("ID3D10Device::OMSetRenderTargets",
                    "these views cannot be bound together (sizes differ?); GL status 0x%x", status);
    }
    framebuffers_.push_back(entry);
    return entry.framebuffer;
}

void Device::bindFramebuffer() {
    GLuint textures[9] = {};
    UINT mips[9] = {};
    bool any = false;
    for (UINT slot = 0; slot < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        if (renderTargets_[slot] == nullptr) continue;
        textures[slot] = renderTargets_[slot]->texture()->name();
        mips[slot] = renderTargets_[slot]->mip();
        any = true;
    }
    if (depthStencil_) {
        textures[8] = depthStencil_->texture()->name();
        mips[8] = depthStencil_->mip();
        any = true;
    }
    GLuint framebuffer = any ? framebufferFor(textures, mips) : nullFramebuffer_;
    if (framebuffer != boundFramebuffer_) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        boundFramebuffer_ = framebuffer;
    }
}

void Device::forgetTexture(GLuint texture) {
    for (size_t i = 0; i < framebuffers_.size();) {
        const FramebufferEntry& entry = framebuffers_[i];
        if (std::find(entry.textures, entry.textures + 9, texture) == entry.textures + 9) {
            ++i;
            continue;
        }
        if (boundFramebuffer_ == entry.framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, nullFramebuffer_);
            boundFramebuffer_ = nullFramebuffer_;
        }
        glDeleteFramebuffers(1, &entry.framebuffer);
        framebuffers_.erase(framebuffers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void STDMETHODCALLTYPE Device::RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) {
    if (NumViewports > 16 || (NumViewports > 0 && pViewports == nullptr)) {
        reportError("ID3D10Device::RSSetViewports", "%u viewports, at most 16", NumViewports);
        return;
    }
    if (!makeCurrent()) return;
    // With the upper-left origin a Direct3D viewport is a GL viewport as it stands.
    for (UINT i = 0; i < NumViewports; ++i) {
        const D3D10_VIEWPORT& viewport = pViewports[i];
        glViewportIndexedf(i, static_cast<GLfloat>(viewport.TopLeftX),
                           static_cast<GLfloat>(viewport.TopLeftY),
                           static_cast<GLfloat>(viewport.Width), static_cast<GLfloat>(viewport.Height));
        glDepthRangeIndexed(i, viewport.MinDepth, viewport.MaxDepth);
    }
}

// ---------------------------------------------------------------------------------------------
// Clears: the whole view, whatever the write masks and the scissor test say.

void STDMETHODCALLTYPE Device::ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                                     const FLOAT ColorRGBA[4]) {
    if (pRenderTargetView == nullptr || ColorRGBA == nullptr) {
        reportError("ID3D10Device::ClearRenderTargetView", "no view or no colour");
        return;
    }
    if (!makeCurrent()) return;
    RenderTargetView* view = static_cast<RenderTargetView*>(pRenderTargetView);
    UINT8 mask = blend_.RenderTargetWriteMask[0];
    if (mask != D3D10_COLOR_WRITE_ENABLE_ALL) glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (rasterizer_.ScissorEnable) glDisable(GL_SCISSOR_TEST);
    glClearNamedFramebufferfv(view->clearFramebuffer(), GL_COLOR, 0, ColorRGBA);
    if (rasterizer_.ScissorEnable) glEnable(GL_SCISSOR_TEST);
    if (mask != D3D10_COLOR_WRITE_ENABLE_ALL) {
        glColorMaski(0, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    }
}

void STDMETHODCALLTYPE Device::ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView,
                                                     UINT ClearFlags, FLOAT Depth, UINT8 Stencil) {
    (void)Stencil;  // the one depth format has no stencil
    if (pDepthStencilView == nullptr) {
        reportError("ID3D10Device::ClearDepthStencilView", "no view");
        return;
    }
    if (!(ClearFlags & D3D10_CLEAR_DEPTH) || !makeCurrent()) return;
    DepthStencilView* view = static_cast<DepthStencilView*>(pDepthStencilView);
    GLfloat depth = std::clamp(Depth, 0.0f, 1.0f);
    bool writes = depthStencilState_.DepthEnable &&
                  depthStencilState_.DepthWriteMask == D3D10_DEPTH_WRITE_MASK_ALL;
    if (!writes) glDepthMask(GL_TRUE);
    if (rasterizer_.ScissorEnable) glDisable(GL_SCISSOR_TEST);
    glClearNamedFramebufferfv(view->clearFramebuffer(), GL_DEPTH, 0, &depth);
    if (rasterizer_.ScissorEnable) glEnable(GL_SCISSOR_TEST);
    if (!writes) glDepthMask(GL_FALSE);
}

// ---------------------------------------------------------------------------------------------
// ClearState, Flush, CopyResource

void STDMETHODCALLTYPE Device::ClearState() {
    bool current = makeCurrent();
    rebind(inputLayout_, static_cast<InputLayout*>(nullptr));
    for (UINT slot = 0; slot < D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT; ++slot) {
        rebind(vertexBuffers_[slot], static_cast<Buffer*>(nullptr));
        strides_[slot] = offsets_[slot] = 0;
    }
    rebind(indexBuffer_, static_cast<Buffer*>(nullptr));
    indexOffset_ = 0;
    primitiveMode_ = 0;
    inputDirty_ = true;
    for (RenderTargetView*& view : renderTargets_) rebind(view, static_cast<RenderTargetView*>(nullptr));
    rebind(depthStencil_, static_cast<DepthStencilView*>(nullptr));
    for (size_t unit = 0; unit < shaderResources_.size(); ++unit) {
        if (shaderResources_[unit] == nullptr) continue;
        if (current) glBindTextureUnit(static_cast<GLuint>(unit), 0);
        rebind(shaderResources_[unit], static_cast<ShaderResourceView*>(nullptr));
    }
    if (!current) return;
    for (size_t unit = 0; unit < samplers_.size(); ++unit) {
        if (samplers_[unit] != 0) glBindSampler(static_cast<GLuint>(unit), 0);
        samplers_[unit] = 0;
    }
    for (size_t binding = 0; binding < uniformBuffers_.size(); ++binding) {
        if (uniformBuffers_[binding] != 0) {
            glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(binding), 0);
        }
        uniformBuffers_[binding] = 0;
    }
    glBindProgramPipeline(0);
    pipeline_ = 0;
    glBindVertexArray(emptyVao_);
    bindFramebuffer();
    static const FLOAT ones[4] = {1, 1, 1, 1};
    applyBlendState(defaultBlendDesc(), ones, D3D10_DEFAULT_SAMPLE_MASK, false);
    applyDepthStencilState(defaultDepthStencilDesc(), 0, false);
    applyRasterizerState(defaultRasterizerDesc(), false);
}

void STDMETHODCALLTYPE Device::Flush() {
    if (makeCurrent()) glFlush();
}

void STDMETHODCALLTYPE Device::CopyResource(ID3D10Resource* pDstResource,
                                            ID3D10Resource* pSrcResource) {
    const char* call = "ID3D10Device::CopyResource";
    if (pDstResource == nullptr || pSrcResource == nullptr || pDstResource == pSrcResource) {
        reportError(call, "needs two different resources");
        return;
    }
    if (!makeCurrent()) return;
    Buffer* dstBuffer = asBuffer(pDstResource);
    Buffer* srcBuffer = asBuffer(pSrcResource);
    if (dstBuffer && srcBuffer) {
        if (dstBuffer->desc().ByteWidth != srcBuffer->desc().ByteWidth) {
            reportError(call, "buffers of %u and %u bytes", dstBuffer->desc().ByteWidth,
                        srcBuffer->desc().ByteWidth);
            return;
        }
        glCopyNamedBufferSubData(srcBuffer->name(), dstBuffer->name(), 0, 0,
                                 dstBuffer->desc().ByteWidth);
        return;
    }
    Texture2D* dst = asTexture2D(pDstResource);
    Texture2D* src = asTexture2D(pSrcResource);
    if (dst == nullptr || src == nullptr) {
        reportError(call, "a buffer and a texture cannot be copied into each other");
        return;
    }
    const D3D10_TEXTURE2D_DESC& dstDesc = dst->desc();
    const D3D10_TEXTURE2D_DESC& srcDesc = src->desc();
    if (dstDesc.Width != srcDesc.Width || dstDesc.Height != srcDesc.Height ||
        dstDesc.MipLevels != srcDesc.MipLevels || dstDesc.Format != srcDesc.Format) {
        reportError(call, "the textures differ in size, mip count or format (%ux%u %s, %ux%u %s)",
                    dstDesc.Width, dstDesc.Height, formatName(dstDesc.Format), srcDesc.Width,
                    srcDesc.Height, formatName(srcDesc.Format));
        return;
    }
    if (dstDesc.Usage == D3D10_USAGE_IMMUTABLE) {
        reportError(call, "the destination is immutable");
        return;
    }
    if (dst->mapped() || src->mapped()) {
        reportError(call, "a mapped texture cannot be copied");
        return;
    }
    const TextureFormat& format = src->format();
    GLsizei width = static_cast<GLsizei>(srcDesc.Width);
    GLsizei height = static_cast<GLsizei>(srcDesc.Height);
    if (dst->staging() && src->staging()) {
        dst->memory() = src->memory();
    } else if (dst->staging()) {
        // Read back at once: Map then never waits. Rows arrive row 0 first, as Direct3D has them.
        glGetTextureImage(src->name(), 0, format.format, format.type,
                          static_cast<GLsizei>(dst->memory().size()), dst->memory().data());
    } else if (src->staging()) {
        glTextureSubImage2D(dst->name(), 0, 0, 0, width, height, format.format, format.type,
                            src->memory().data());
    } else {
        for (UINT mip = 0; mip < srcDesc.MipLevels; ++mip) {
            glCopyImageSubData(src->name(), GL_TEXTURE_2D, static_cast<GLint>(mip), 0, 0, 0,
                               dst->name(), GL_TEXTURE_2D, static_cast<GLint>(mip), 0, 0, 0,
                               std::max(1, width >> mip), std::max(1, height >> mip), 1);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Resource creation

HRESULT STDMETHODCALLTYPE Device::CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                               const D3D10_SUBRESOURCE_DATA* pInitialData,
                                               ID3D10Buffer** ppBuffer) {
    const char* call = "ID3D10Device::CreateBuffer";
    if (ppBuffer) *ppBuffer = nullptr;
    if (pDesc == nullptr) {
        reportError(call, "no description");
        return E_INVALIDARG;
    }
    const UINT supportedBinds =
        D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_INDEX_BUFFER | D3D10_BIND_CONSTANT_BUFFER;
    if (pDesc->ByteWidth == 0) {
        reportError(call, "ByteWidth is 0");
        return E_INVALIDARG;
    }
    if (pDesc->Usage != D3D10_USAGE_DEFAULT && pDesc->Usage != D3D10_USAGE_IMMUTABLE) {
        reportError(call, "usage %d is not supported (only DEFAULT and IMMUTABLE)",
                    static_cast<int>(pDesc->Usage));
        return E_INVALIDARG;
    }
    if (pDesc->CPUAccessFlags != 0 || pDesc->MiscFlags != 0) {
        reportError(call, "CPU access and misc flags are not supported");
        return E_INVALIDARG;
    }
    if (pDesc->BindFlags == 0 || (pDesc->BindFlags & ~supportedBinds) != 0) {
        reportError(call, "bind flags 0x%x are not supported (vertex, index, constant buffers only)",
                    pDesc->BindFlags);
        return E_INVALIDARG;
    }
    if ((pInitialData && pInitialData->pSysMem == nullptr) ||
        (pDesc->Usage == D3D10_USAGE_IMMUTABLE && pInitialData == nullptr)) {
        reportError(call, "initial data without memory, or an immutable buffer without data");
        return E_INVALIDARG;
    }
    // No out-pointer: the arguments were only to be checked.
    if (ppBuffer == nullptr) return S_FALSE;
    if (!makeCurrent()) return E_FAIL;
    *ppBuffer = new Buffer(this, *pDesc, pInitialData ? pInitialData->pSysMem : nullptr);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                                  const D3D10_SUBRESOURCE_DATA* pInitialData,
                                                  ID3D10Texture2D** ppTexture2D) {
    const char* call = "ID3D10Device::CreateTexture2D";
    if (ppTexture2D) *ppTexture2D = nullptr;
    if (pDesc == nullptr) {
        reportError(call, "no description");
        return E_INVALIDARG;
    }
    D3D10_TEXTURE2D_DESC desc = *pDesc;
    if (desc.Width == 0 || desc.Height == 0 || desc.Width > 8192 || desc.Height > 8192) {
        reportError(call, "size %ux%u is outside 1 to 8192", desc.Width, desc.Height);
        return E_INVALIDARG;
    }
    if (desc.MipLevels == 0) desc.MipLevels = fullMipCount(desc.Width, desc.Height);
    if (desc.MipLevels > fullMipCount(desc.Width, desc.Height)) {
        reportError(call, "%u mip levels for %ux%u", desc.MipLevels, desc.Width, desc.Height);
        return E_INVALIDARG;
    }
    const TextureFormat* format = textureFormat(desc.Format);
    if (format == nullptr) {
        reportError(call, "format %s is not supported", formatName(desc.Format));
        return E_INVALIDARG;
    }
    if (desc.ArraySize != 1 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0 ||
        desc.MiscFlags != 0) {
        reportError(call, "texture arrays, multisampling and misc flags are not supported");
        return E_INVALIDARG;
    }
    if (desc.Usage == D3D10_USAGE_STAGING) {
        if (desc.BindFlags != 0 || desc.CPUAccessFlags == 0 || desc.MipLevels != 1) {
            reportError(call, "a staging texture needs CPU access, no bind flags and one mip level");
            return E_INVALIDARG;
        }
    } else if (desc.Usage == D3D10_USAGE_DEFAULT || desc.Usage == D3D10_USAGE_IMMUTABLE) {
        const UINT colourBinds = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
        bool bindsFit = format->depth ? desc.BindFlags == D3D10_BIND_DEPTH_STENCIL
                                      : (desc.BindFlags & ~colourBinds) == 0;
        if (!bindsFit || desc.CPUAccessFlags != 0) {
            reportError(call, "bind flags 0x%x or CPU access 0x%x do not fit format %s",
                        desc.BindFlags, desc.CPUAccessFlags, formatName(desc.Format));
            return E_INVALIDARG;
        }
    } else {
        reportError(call, "usage %d is not supported (DEFAULT, IMMUTABLE, STAGING)",
                    static_cast<int>(desc.Usage));
        return E_INVALIDARG;
    }
    if (desc.Usage == D3D10_USAGE_IMMUTABLE && pInitialData == nullptr) {
        reportError(call, "an immutable texture needs initial data");
        return E_INVALIDARG;
    }
    if (pInitialData) {
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            if (pInitialData[mip].pSysMem == nullptr) {
                reportError(call, "no initial data for mip %u", mip);
                return E_INVALIDARG;
            }
        }
    }
    if (ppTexture2D == nullptr) return S_FALSE;
    if (!makeCurrent()) return E_FAIL;
    *ppTexture2D = new Texture2D(this, desc, *format, pInitialData);
    return S_OK;
}

namespace {

// CreateRenderTargetView and CreateDepthStencilView: one mip of a 2D texture made with the
// view's bind flag.
template <class View, class Desc, class Iface, class Dimension>
HRESULT createOutputView(Device* device, const char* call, ID3D10Resource* resource, const Desc* desc,
                         UINT bindFlag, const char* bindName, Dimension dimension, Iface** ppView) {
    if (ppView) *ppView = nullptr;
    Texture2D* texture = asTexture2D(resource);
    if (texture == nullptr || !(texture->desc().BindFlags & bindFlag)) {
        reportError(call, "the resource is not a 2D texture made with %s", bindName);
        return E_INVALIDARG;
    }
    UINT mip = 0;
    if (desc) {
        if (desc->ViewDimension != dimension ||
            (desc->Format != texture->desc().Format && desc->Format != DXGI_FORMAT_UNKNOWN) ||
            desc->Texture2D.MipSlice >= texture->desc().MipLevels) {
            reportError(call, "only a TEXTURE2D view of an existing mip in the texture's format");
            return E_INVALIDARG;
        }
        mip = desc->Texture2D.MipSlice;
    }
    if (ppView == nullptr) return S_FALSE;
    if (!device->makeCurrent()) return E_FAIL;
    *ppView = new View(device, texture, mip);
    return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Device::CreateRenderTargetView(ID3D10Resource* pResource,
                                                         const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                         ID3D10RenderTargetView** ppRTView) {
    return createOutputView<RenderTargetView>(this, "ID3D10Device::CreateRenderTargetView", pResource,
                                              pDesc, D3D10_BIND_RENDER_TARGET,
                                              "D3D10_BIND_RENDER_TARGET", D3D10_RTV_DIMENSION_TEXTURE2D,
                                              ppRTView);
}

HRESULT STDMETHODCALLTYPE Device::CreateDepthStencilView(ID3D10Resource* pResource,
                                                         const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                         ID3D10DepthStencilView** ppDepthStencilView) {
    return createOutputView<DepthStencilView>(this, "ID3D10Device::CreateDepthStencilView", pResource,
                                              pDesc, D3D10_BIND_DEPTH_STENCIL,
                                              "D3D10_BIND_DEPTH_STENCIL", D3D10_DSV_DIMENSION_TEXTURE2D,
                                              ppDepthStencilView);
}

HRESULT STDMETHODCALLTYPE Device::CreateShaderResourceView(ID3D10Resource* pResource,
                                                           const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                           ID3D10ShaderResourceView** ppSRView) {
    const char* call = "ID3D10Device::CreateShaderResourceView";
    if (ppSRView) *ppSRView = nullptr;
    Texture2D* texture = asTexture2D(pResource);
    if (texture == nullptr || !(texture->desc().BindFlags & D3D10_BIND_SHADER_RESOURCE)) {
        reportError(call, "the resource is not a 2D texture made with D3D10_BIND_SHADER_RESOURCE");
        return E_INVALIDARG;
    }
    UINT levels = texture->desc().MipLevels;
    UINT first = 0;
    UINT count = levels;
    if (pDesc) {
        first = pDesc->Texture2D.MostDetailedMip;
        // MipLevels -1: every mip from the first on.
        count = pDesc->Texture2D.MipLevels == static_cast<UINT>(-1) ? levels - std::min(first, levels)
                                                                     : pDesc->Texture2D.MipLevels;
        if (pDesc->ViewDimension != D3D10_SRV_DIMENSION_TEXTURE2D ||
            (pDesc->Format != texture->desc().Format && pDesc->Format != DXGI_FORMAT_UNKNOWN) ||
            first >= levels || count == 0 || count > levels - first) {
            reportError(call, "only a TEXTURE2D view of existing mips in the texture's format");
            return E_INVALIDARG;
        }
    }
    if (ppSRView == nullptr) return S_FALSE;
    if (!makeCurrent()) return E_FAIL;
    *ppSRView = new ShaderResourceView(this, texture, first, count);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Device::CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                                    UINT NumElements,
                                                    const void* pShaderBytecodeWithInputSignature,
                                                    SIZE_T BytecodeLength,
                                                    ID3D10InputLayout** ppInputLayout) {
    const char* call = "ID3D10Device::CreateInputLayout";
    if (ppInputLayout) *ppInputLayout = nullptr;
    if (NumElements == 0 || NumElements > 16 || pInputElementDescs == nullptr) {
        reportError(call, "%u elements (1 to 16 are allowed)", NumElements);
        return E_INVALIDARG;
    }

    // The pass's input signature, as the effect framework lays it out (effect_binding.h).
    InputSignatureHeader header{};
    if (pShaderBytecodeWithInputSignature == nullptr || BytecodeLength < sizeof header) {
        reportError(call, "no input signature");
        return E_INVALIDARG;
    }
    std::memcpy(&header, pShaderBytecodeWithInputSignature, sizeof header);
    if (header.magic != kInputSignatureMagic ||
        (BytecodeLength - sizeof header) / sizeof(InputSignatureElement) < header.elementCount) {
        reportError(call, "the signature is not a pass input signature of this effect framework");
        return E_INVALIDARG;
    }
    std::vector<InputSignatureElement> signature(header.elementCount);
    if (header.elementCount > 0) {
        std::memcpy(signature.data(),
                    static_cast<const std::uint8_t*>(pShaderBytecodeWithInputSignature) + sizeof header,
                    header.elementCount * sizeof(InputSignatureElement));
    }

    // Every layout element: a known format, a real slot, and its offset (appended ones follow
    // the previous element of their slot).
    struct Placed {
        const D3D10_INPUT_ELEMENT_DESC* element;
        const VertexFormat* format;
        UINT offset;
    };
    std::vector<Placed> placed;
    UINT slotEnd[D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < NumElements; ++i) {
        const D3D10_INPUT_ELEMENT_DESC& element = pInputElementDescs[i];
        if (element.SemanticName == nullptr) {
            reportError(call, "element %u has no semantic name", i);
            return E_INVALIDARG;
        }
        const VertexFormat* format = vertexFormat(element.Format);
        if (format == nullptr) {
            reportError(call, "element %u (%s%u): format %s cannot be a vertex attribute", i,
                        element.SemanticName, element.SemanticIndex, formatName(element.Format));
            return E_INVALIDARG;
        }
        if (element.InputSlot >= D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
            reportError(call, "element %u: input slot %u does not exist", i, element.InputSlot);
            return E_INVALIDARG;
        }
        if (element.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA ? element.InstanceDataStepRate == 0
                                                                     : element.InstanceDataStepRate != 0 ||
                                                                           element.InputSlotClass != D3D10_INPUT_PER_VERTEX_DATA) {
            reportError(call, "element %u: unsupported input class or step rate", i);
            return E_INVALIDARG;
        }
        for (const Placed& other : placed) {
            if (strcasecmp(other.element->SemanticName, element.SemanticName) == 0 &&
                other.element->SemanticIndex == element.SemanticIndex) {
                reportError(call, "semantic %s%u appears twice", element.SemanticName,
                            element.SemanticIndex);
                return E_INVALIDARG;
            }
        }
        UINT offset = element.AlignedByteOffset == D3D10_APPEND_ALIGNED_ELEMENT
                          ? slotEnd[element.InputSlot]
                          : element.AlignedByteOffset;
        slotEnd[element.InputSlot] = offset + vertexFormatSize(*format);
        placed.push_back({&element, format, offset});
    }

    // Every input the vertex shader reads must come from the layout, as the same kind of
    // number. A format with fewer components than the shader reads is fine: the missing ones
    // read as 0 (and w as 1), in Direct3D as in GL.
    std::vector<std::pair<const InputSignatureElement*, const Placed*>> matches;
    for (const InputSignatureElement& input : signature) {
        if (isSystemValue(input.semanticName)) continue;
        const Placed* found = nullptr;
        for (const Placed& candidate : placed) {
            if (strcasecmp(candidate.element->SemanticName, input.semanticName) == 0 &&
                candidate.element->SemanticIndex == input.semanticIndex) {
                found = &candidate;
            }
        }
        if (found == nullptr) {
            reportError(call, "the vertex shader reads %s%u, which the input layout does not give",
                        input.semanticName, input.semanticIndex);
            return E_INVALIDARG;
        }
        bool shaderReadsInteger = input.componentType == 1 || input.componentType == 2;
        if (shaderReadsInteger != found->format->integer ||
            (found->format->integer && input.componentType != found->format->componentType)) {
            reportError(call, "the vertex shader reads %s%u as %s, but format %s gives %s",
                        input.semanticName, input.semanticIndex,
                        input.componentType == 1 ? "uint" : input.componentType == 2 ? "int" : "float",
                        formatName(found->element->Format),
                        found->format->componentType == 1   ? "uint"
                        : found->format->componentType == 2 ? "int"
                                                            : "float");
            return E_INVALIDARG;
        }
        matches.emplace_back(&input, found);
    }
    if (ppInputLayout == nullptr) return S_FALSE;
    if (!makeCurrent()) return E_FAIL;

    InputLayout* layout = new InputLayout(this);
    GLuint vertexArray = layout->vertexArray();
    for (const auto& [input, element] : matches) {
        GLuint location = input->location;
        UINT slot = element->element->InputSlot;
        glEnableVertexArrayAttrib(vertexArray, location);
        if (element->format->integer) {
            glVertexArrayAttribIFormat(vertexArray, location, element->format->components,
                                       element->format->type, element->offset);
        } else {
            glVertexArrayAttribFormat(vertexArray, location, element->format->components,
                                      element->format->type, element->format->normalized,
                                      element->offset);
        }
        glVertexArrayAttribBinding(vertexArray, location, slot);
        if (element->element->InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA) {
            glVertexArrayBindingDivisor(vertexArray, slot, element->element->InstanceDataStepRate);
        }
        layout->slotMask |= 1u << slot;
    }
    *ppInputLayout = layout;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Bindings made by the effect framework

void Device::setProgramPipeline(GLuint pipeline) {
    if (!makeCurrent() || pipeline == pipeline_) return;
    glBindProgramPipeline(pipeline);
    pipeline_ = pipeline;
}

void Device::setUniformBuffer(UINT binding, GLuint buffer) {
    if (binding >= uniformBuffers_.size()) {
        reportError("ID3D10Device", "uniform buffer binding %u does not exist", binding);
        return;
    }
    if (!makeCurrent() || uniformBuffers_[binding] == buffer) return;
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
    uniformBuffers_[binding] = buffer;
}

void Device::setShaderResource(UINT unit, ID3D10ShaderResourceView* view) {
    if (unit >= shaderResources_.size()) {
        reportError("ID3D10Device", "texture unit %u does not exist", unit);
        return;
    }
    if (!makeCurrent()) return;
    ShaderResourceView* resource = static_cast<ShaderResourceView*>(view);
    if (resource && boundForOutput(resource->texture())) {
        // The hazard rule: a texture bound for output is not read; the slot gets null.
        if (!warnedReadWhileBound_) {
            reportError("ID3D10Device",
                        "a texture bound as render target was to be read at unit %u; null is "
                        "bound there instead, as Direct3D 10 does (said once)",
                        unit);
            warnedReadWhileBound_ = true;
        }
        resource = nullptr;
    }
    if (shaderResources_[unit] == resource) return;
    glBindTextureUnit(unit, resource ? resource->name() : 0);
    rebind(shaderResources_[unit], resource);
}

void Device::setSampler(UINT unit, GLuint sampler) {
    if (unit >= samplers_.size()) {
        reportError("ID3D10Device", "sampler unit %u does not exist", unit);
        return;
    }
    if (!makeCurrent() || samplers_[unit] == sampler) return;
    glBindSampler(unit, sampler);
    samplers_[unit] = sampler;
}

void Device::setBlendState(const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4], UINT sampleMask) {
    static const FLOAT ones[4] = {1, 1, 1, 1};
    if (!makeCurrent()) return;
    applyBlendState(desc ? *desc : defaultBlendDesc(), blendFactor ? blendFactor : ones, sampleMask,
                    false);
}

void Device::setDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef) {
    if (!makeCurrent()) return;
    applyDepthStencilState(desc ? *desc : defaultDepthStencilDesc(), stencilRef, false);
}

void Device::setRasterizerState(const D3D10_RASTERIZER_DESC* desc) {
    if (!makeCurrent()) return;
    applyRasterizerState(desc ? *desc : defaultRasterizerDesc(), false);
}

// ---------------------------------------------------------------------------------------------
// State translation (what is applied is remembered, so an unchanged state costs no GL call)

void Device::applyBlendState(const D3D10_BLEND_DESC& desc, const FLOAT factor[4], UINT sampleMask,
                             bool force) {
    if (force || desc.AlphaToCoverageEnable != blend_.AlphaToCoverageEnable) {
        enable(GL_SAMPLE_ALPHA_TO_COVERAGE, desc.AlphaToCoverageEnable);
    }
    for (GLuint i = 0; i < 8; ++i) {
        if (force || (desc.BlendEnable[i] != 0) != (blend_.BlendEnable[i] != 0)) {
            if (desc.BlendEnable[i]) {
                glEnablei(GL_BLEND, i);
            } else {
                glDisablei(GL_BLEND, i);
            }
        }
        UINT8 mask = desc.RenderTargetWriteMask[i];
        if (force || mask != blend_.RenderTargetWriteMask[i]) {
            glColorMaski(i, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
        }
    }
    // One equation for every target in Direct3D 10.
    if (force || desc.SrcBlend != blend_.SrcBlend || desc.DestBlend != blend_.DestBlend ||
        desc.SrcBlendAlpha != blend_.SrcBlendAlpha || desc.DestBlendAlpha != blend_.DestBlendAlpha) {
        glBlendFuncSeparate(glBlendFactor(desc.SrcBlend), glBlendFactor(desc.DestBlend),
                            glBlendFactor(desc.SrcBlendAlpha), glBlendFactor(desc.DestBlendAlpha));
    }
    if (force || desc.BlendOp != blend_.BlendOp || desc.BlendOpAlpha != blend_.BlendOpAlpha) {
        glBlendEquationSeparate(glBlendOp(desc.BlendOp), glBlendOp(desc.BlendOpAlpha));
    }
    if (force || !std::equal(factor, factor + 4, blendFactor_)) {
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
        std::copy(factor, factor + 4, blendFactor_);
    }
    if (force || sampleMask != sampleMask_) {
        enable(GL_SAMPLE_MASK, sampleMask != D3D10_DEFAULT_SAMPLE_MASK);
        glSampleMaski(0, sampleMask);
        sampleMask_ = sampleMask;
    }
    blend_ = desc;
}

void Device::applyDepthStencilState(const D3D10_DEPTH_STENCIL_DESC& desc, UINT stencilRef, bool force) {
    if (!force && stencilRef == stencilRef_ &&
        std::memcmp(&desc, &depthStencilState_, sizeof desc) == 0) {
        return;
    }
    // With the depth test off, Direct3D writes no depth either; so does GL.
    enable(GL_DEPTH_TEST, desc.DepthEnable);
    glDepthMask(desc.DepthEnable && desc.DepthWriteMask == D3D10_DEPTH_WRITE_MASK_ALL);
    glDepthFunc(glCompare(desc.DepthFunc));
    enable(GL_STENCIL_TEST, desc.StencilEnable);
    GLint ref = static_cast<GLint>(stencilRef & 0xff);
    glStencilFuncSeparate(GL_FRONT, glCompare(desc.FrontFace.StencilFunc), ref, desc.StencilReadMask);
    glStencilFuncSeparate(GL_BACK, glCompare(desc.BackFace.StencilFunc), ref, desc.StencilReadMask);
    glStencilOpSeparate(GL_FRONT, glStencilOp(desc.FrontFace.StencilFailOp),
                        glStencilOp(desc.FrontFace.StencilDepthFailOp),
                        glStencilOp(desc.FrontFace.StencilPassOp));
    glStencilOpSeparate(GL_BACK, glStencilOp(desc.BackFace.StencilFailOp),
                        glStencilOp(desc.BackFace.StencilDepthFailOp),
                        glStencilOp(desc.BackFace.StencilPassOp));
    glStencilMaskSeparate(GL_FRONT_AND_BACK, desc.StencilWriteMask);
    depthStencilState_ = desc;
    stencilRef_ = stencilRef;
}

void Device::applyRasterizerState(const D3D10_RASTERIZER_DESC& desc, bool force) {
    if (!force && std::memcmp(&desc, &rasterizer_, sizeof desc) == 0) return;
    glPolygonMode(GL_FRONT_AND_BACK, desc.FillMode == D3D10_FILL_WIREFRAME ? GL_LINE : GL_FILL);
    enable(GL_CULL_FACE, desc.CullMode != D3D10_CULL_NONE);
    glCullFace(desc.CullMode == D3D10_CULL_FRONT ? GL_FRONT : GL_BACK);
    // Direct3D judges the winding as seen on the screen. GL's facing rule takes the clip
    // origin into account (the polygon area is negated for GL_UPPER_LEFT), so a triangle
    // clockwise on the screen is clockwise to GL too (the culling tests pin this down).
    glFrontFace(desc.FrontCounterClockwise ? GL_CCW : GL_CW);
    bool bias = desc.DepthBias != 0 || desc.SlopeScaledDepthBias != 0.0f;
    enable(GL_POLYGON_OFFSET_FILL, bias);
    enable(GL_POLYGON_OFFSET_LINE, bias);
    enable(GL_POLYGON_OFFSET_POINT, bias);
    if (bias) {
        if (desc.DepthBiasClamp != 0.0f && epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp")) {
            glPolygonOffsetClamp(desc.SlopeScaledDepthBias, static_cast<GLfloat>(desc.DepthBias),
                                 desc.DepthBiasClamp);
        } else {
            glPolygonOffset(desc.SlopeScaledDepthBias, static_cast<GLfloat>(desc.DepthBias));
        }
    }
    enable(GL_DEPTH_CLAMP, !desc.DepthClipEnable);
    enable(GL_SCISSOR_TEST, desc.ScissorEnable);
    enable(GL_MULTISAMPLE, desc.MultisampleEnable);
    enable(GL_LINE_SMOOTH, desc.AntialiasedLineEnable);
    rasterizer_ = desc;
}

}  // namespace platform::gl
