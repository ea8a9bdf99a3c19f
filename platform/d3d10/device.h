// Inside the layer: the Direct3D 10 device on one OpenGL 4.5 core context.
//
// Direct3D and OpenGL differ in a few conventions; they are reconciled here, once:
// - Origin and depth: the context runs with glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE). Clip
//   y = +1 lands on window row 0, which is memory row 0 of a texture, so D3D's texture row 0
//   (the top row) is GL's row 0 everywhere: uploads, render targets, sampling and read-back
//   need no flip. Only Present flips, when it copies the back buffer to the window.
// - Facing: GL's facing rule compensates for the upper-left origin, so Direct3D's winding (as
//   seen on the screen) maps to glFrontFace directly (see applyRasterizerState).
// - Bindings: the device holds a reference to every object bound to it, as Direct3D does.
//   A texture is never bound for reading while it is bound for output (the hazard rule).
// - Clears clear the whole view whatever the blend, depth or rasterizer state says.
//
// - Work: the pipeline calls are recorded (frame_record.h) and run at Present, or before
//   anything that needs them done; a frame that repeats the last one is not run at all.
//
// Where the pieces are: lifetime, the context and Create* (validate, then construct) in
// device.cpp; the pipeline calls (input assembly, output merger, rasterizer, draws, clears,
// copies) and the frame's record in context.cpp; what the effect framework binds in
// effect_binding.cpp. All GL binding state goes through the device's GlStateCache
// (gl_state_cache.h) when the record runs.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/common/com_object.h"
#include "platform/common/com_ref.h"
#include "platform/common/report.h"
#include "platform/d3d10/frame_record.h"
#include "platform/d3d10/framebuffer_cache.h"
#include "platform/d3d10/gl_state_cache.h"

struct SDL_Window;

namespace platform::gl {

class Device;
class Texture2D;
class Buffer;
class RenderTargetView;
class DepthStencilView;
class ShaderResourceView;
class InputLayout;

// What Direct3D shows bound to the pipeline, each binding holding a reference.
struct PipelineBindings {
    static constexpr UINT kVertexSlots = D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
    static constexpr UINT kTextureSlots = D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT;

    // Input assembly.
    ComRef<InputLayout> inputLayout;
    ComRef<Buffer> vertexBuffers[kVertexSlots];
    UINT strides[kVertexSlots] = {};
    UINT offsets[kVertexSlots] = {};
    ComRef<Buffer> indexBuffer;
    GLenum indexType = GL_UNSIGNED_INT;
    UINT indexOffset = 0;
    GLenum primitiveMode = 0;  // 0: no topology
    bool inputChanged = true;  // the vertex array needs its buffers attached again

    // Output merger.
    ComRef<RenderTargetView> renderTargets[D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT];
    ComRef<DepthStencilView> depthStencil;
    GLuint framebuffer = 0;  // the framebuffer of these views

    // What the effect applied: its program pipeline (0: none), shader resources and uniform
    // buffers (one per GL binding point, 0: none).
    GLuint pipeline = 0;
    ComRef<ShaderResourceView> shaderResources[kTextureSlots];
    std::vector<GLuint> uniformBuffers;
};

class Device final : public ID3D10Device {
public:
    // Creates the GL context on the window and sets the Direct3D defaults. Null on failure,
    // after a line on stderr.
    static Device* create(HWND window, SDL_Window* sdlWindow);

    // IUnknown: the count the program sees. The device goes when it and the children's
    // internal count are both zero; at zero outside references it first unbinds everything.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                       INT BaseVertexLocation) override;
    void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) override;
    void STDMETHODCALLTYPE IASetInputLayout(ID3D10InputLayout* pInputLayout) override;
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                              ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides,
                                              const UINT* pOffsets) override;
    void STDMETHODCALLTYPE IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                            UINT Offset) override;
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) override;
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews,
                                              ID3D10RenderTargetView* const* ppRenderTargetViews,
                                              ID3D10DepthStencilView* pDepthStencilView) override;
    void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) override;
    void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) override;
    void STDMETHODCALLTYPE CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) override;
    void STDMETHODCALLTYPE ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                                 const FLOAT ColorRGBA[4]) override;
    void STDMETHODCALLTYPE ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView, UINT ClearFlags,
                                                 FLOAT Depth, UINT8 Stencil) override;
    void STDMETHODCALLTYPE ClearState() override;
    void STDMETHODCALLTYPE Flush() override;
    HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                           const D3D10_SUBRESOURCE_DATA* pInitialData,
                                           ID3D10Buffer** ppBuffer) override;
    HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                              const D3D10_SUBRESOURCE_DATA* pInitialData,
                                              ID3D10Texture2D** ppTexture2D) override;
    HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D10Resource* pResource,
                                                       const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                       ID3D10ShaderResourceView** ppSRView) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D10Resource* pResource,
                                                     const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                     ID3D10RenderTargetView** ppRTView) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D10Resource* pResource,
                                                     const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                     ID3D10DepthStencilView** ppDepthStencilView) override;
    HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                                UINT NumElements,
                                                const void* pShaderBytecodeWithInputSignature,
                                                SIZE_T BytecodeLength,
                                                ID3D10InputLayout** ppInputLayout) override;

    // --- inside the layer ---
    void addInternalRef() { ++internalRefs_; }
    void releaseInternalRef();

    // Makes the context current (on the output window while it exists, else on a hidden
    // window of the device's own). False when no GL call can be made.
    bool makeCurrent();
    // The output window with the context current on it, for Present; null once it is gone.
    SDL_Window* makeCurrentOnOutputWindow();
    GlStateCache& glState() { return gl_; }
    // Present draws to the window's framebuffer, then the output merger's is bound again.
    void bindWindowFramebuffer() { bindFramebuffer(gl_, 0); }
    void bindOutputFramebuffer() { bindFramebuffer(gl_, bindings_.framebuffer); }

    // The frame's work (frame_record.h). Calls of the program are recorded; GL sees them when
    // the work is run: at Present, or before anything that needs the work done or would change
    // what it names.
    // Runs what is recorded and not run yet.
    void runRecordedWork();
    // A GL object is about to be deleted, or a resource written outside the record: the
    // recorded work is run first, and the next frame is drawn whatever it records. False when
    // no GL call can be made.
    bool prepareForChange();
    // Present's end of a frame: runs the frame's work, unless the frame repeats the last one
    // (the same record, nothing changed in between, and nothing it writes read before it is
    // overwritten whole): then the last frame's results stand. True when the work was run.
    bool finishFrame();
    // How many frames finishFrame found to repeat the last one, so far.
    std::uint64_t repeatedFrames() const { return repeatedFrames_; }
    // Waits until GL has done all the work sent to it so far, for at most kHangLimit. Work that
    // takes longer hangs the device, as a GPU's does on Windows, whose driver resets a GPU
    // whose work has not finished within about 2 s (timeout detection and recovery): Direct3D
    // reports the device removed from then on. Here the device makes no GL call any more: the
    // driver's drawing threads stay on the hung work. False when the device is removed.
    static constexpr std::chrono::milliseconds kHangLimit{2000};
    bool finishSentWork();
    // The device hung (finishSentWork): no GL call is made any more, Present and Create* fail
    // with DXGI_ERROR_DEVICE_REMOVED, and everything else does nothing.
    bool removed() const { return removed_; }
    // A vertex array with nothing attached, for draws that read no vertex buffer.
    GLuint emptyVertexArray() const { return emptyVao_; }

    // A texture is going away: framebuffers made for it go too.
    void forgetTexture(GLuint texture);

    // Effect bindings (effect_binding.h).
    void setProgramPipeline(GLuint pipeline);
    void setUniformBuffer(UINT binding, GLuint buffer);
    void setShaderResource(UINT unit, ID3D10ShaderResourceView* view);
    void setSampler(UINT unit, GLuint sampler);
    void setBlendState(const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4], UINT sampleMask);
    void setDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef);
    void setRasterizerState(const D3D10_RASTERIZER_DESC* desc);
    // The whole contents of a uniform buffer, recorded with the frame.
    void uploadUniformBuffer(GLuint buffer, const void* bytes, GLsizeiptr size);
    // The effect is about to delete these: bound nowhere any more.
    void forgetProgramPipeline(GLuint pipeline);
    void forgetUniformBuffer(GLuint buffer);
    void forgetSampler(GLuint sampler);

private:
    Device(HWND window, SDL_Window* sdlWindow, void* context);
    ~Device();
    void initialiseContext();
    void applyDefaultStates();
    void destroyIfUnused();
    // The context's texture units (at most Direct3D's slots) and uniform-buffer binding
    // points, as the state cache was sized for them.
    GLuint textureUnits() const { return static_cast<GLuint>(gl_.textures.size()); }
    GLuint uniformBindings() const { return static_cast<GLuint>(gl_.uniformBuffers.size()); }
    // Nothing bound for the effect, the empty vertex array, the output merger's framebuffer
    // and Direct3D's default states: a new device's state, and ClearState's.
    void bindDefaults();

    // context.cpp
    bool boundForOutput(const Texture2D* texture) const;
    bool boundForReading(const Texture2D* texture) const;
    void unbindShaderResourcesOf(const Texture2D* texture);
    void updateOutputFramebuffer();
    bool prepareDraw(const char* call);
    void attachVertexInput();
    void recordOutputFramebuffer() { frame_.bindFramebuffer(bindings_.framebuffer); }
    // Clears held back until the view is used (context.cpp).
    void deferClear(Texture2D* texture, UINT mip, GLuint framebuffer, bool depth, const FLOAT value[4]);
    void recordClear(unsigned index, GLuint framebuffer, GLuint drawBuffer, bool throughDraw);
    void recordHeldClears();
    void recordClearsForDraw();
    struct DeferredClear;
    int outputSlotOf(const DeferredClear& clear) const;
    void keepRecordBounded();

    // What the frame being recorded does with the resources it touches, for finishFrame: a
    // frame repeats the last one only if each texture and uniform buffer it writes is first
    // overwritten whole (a clear of the whole texture, an upload of the whole buffer), and
    // none that it reads before that is written later.
    void noteWholeWrite(Texture2D* texture);
    void notePartWrite(Texture2D* texture);
    void noteRead(Texture2D* texture);
    void noteBufferUse(GLuint buffer, bool wholeWrite);
    void noteDrawUses();

    HWND window_;
    SDL_Window* sdlWindow_;
    SDL_Window* fallbackWindow_ = nullptr;
    void* context_;
    bool contextLost_ = false;
    bool removed_ = false;
    ULONG refs_ = 1;
    ULONG internalRefs_ = 0;
    bool releasing_ = false;

    // Core GL needs a vertex array even for draws that read no vertex buffer, and a buffer to
    // read zeros from where a layout's slot has none bound; with no render target bound, draws
    // go to a framebuffer without attachments, never to the window.
    GLuint emptyVao_ = 0;
    GLuint zeroBuffer_ = 0;
    GLuint nullFramebuffer_ = 0;

    PipelineBindings bindings_;
    GlStateCache gl_;
    FramebufferCache framebuffers_;

    // This frame's record and the last frame's, whose storage they trade at each Present.
    FrameRecord frame_;
    FrameRecord lastFrame_;
    bool haveLastFrame_ = false;
    bool changedSinceLastFrame_ = true;  // a change outside the record since the last Present
    bool frameRepeatable_ = true;        // no resource use so far that rules a repeat out
    std::uint64_t frameNumber_ = 1;      // marks what the texture uses belong to
    std::uint64_t repeatedFrames_ = 0;
    // Clears not recorded yet, oldest first: a view's texture and mip, its own framebuffer,
    // and the colour (or the depth in value[0]).
    struct DeferredClear {
        Texture2D* texture;
        UINT mip;
        GLuint ownFramebuffer;
        bool depth;
        FLOAT value[4];
    };
    static constexpr unsigned kDeferredClears = 8;
    DeferredClear deferredClears_[kDeferredClears] = {};
    unsigned deferredClearCount_ = 0;
    struct BufferUse {
        GLuint buffer;
        FrameUse use;
    };
    static constexpr unsigned kTrackedBuffers = 32;
    BufferUse bufferUses_[kTrackedBuffers] = {};
    unsigned bufferUseCount_ = 0;

    // The debug layer's notes (report.h).
    SaidOnce readWhileBound_;
    SaidOnce outputWhileRead_;
    SaidOnce drawWithoutShaders_;
    SaidOnce drawWithoutTopology_;
};

// The layer's object behind an interface pointer the program passes in; every such pointer was
// made by this layer.
Device* toDevice(ID3D10Device* device);

}  // namespace platform::gl
