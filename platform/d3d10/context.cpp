// The device's pipeline calls: input assembly, output merger and rasterizer, draws, clears,
// ClearState, Flush and CopyResource. Bindings are recorded in PipelineBindings; the GL side of
// each goes through the state cache.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/common/driver_deadline.h"
#include "platform/d3d10/buffer.h"
#include "platform/d3d10/default_states.h"
#include "platform/d3d10/device.h"
#include "platform/d3d10/gl_enums.h"
#include "platform/d3d10/input_layout.h"
#include "platform/d3d10/output_view.h"
#include "platform/d3d10/shader_resource_view.h"
#include "platform/d3d10/texture_2d.h"
#include "platform/d3d10/validation.h"

namespace platform::gl {

// ---------------------------------------------------------------------------------------------
// Input assembly

void STDMETHODCALLTYPE Device::IASetInputLayout(ID3D10InputLayout* pInputLayout) {
    // The binding takes its own reference, so the layout outlives the program's release of it.
    // Buffers are attached to the layout's own vertex array, so a new layout needs them attached
    // again; the flag makes the next draw do that.
    bindings_.inputLayout.assign(static_cast<InputLayout*>(pInputLayout));
    bindings_.inputChanged = true;
}

void STDMETHODCALLTYPE Device::IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                                  ID3D10Buffer* const* ppVertexBuffers, const UINT* pStrides,
                                                  const UINT* pOffsets) {
    const char* call = "ID3D10Device::IASetVertexBuffers";
    if (StartSlot >= PipelineBindings::kVertexSlots ||
        NumBuffers > PipelineBindings::kVertexSlots - StartSlot) {
        reportError(call, "slots %u to %u do not exist", StartSlot, StartSlot + NumBuffers);
        return;
    }
    for (UINT i = 0; i < NumBuffers; ++i) {
        UINT slot = StartSlot + i;
        Buffer* buffer = ppVertexBuffers ? static_cast<Buffer*>(ppVertexBuffers[i]) : nullptr;
        if (buffer && !(buffer->desc().BindFlags & D3D10_BIND_VERTEX_BUFFER)) {
            reportError(call, "the buffer for slot %u was not created with D3D10_BIND_VERTEX_BUFFER", slot);
            buffer = nullptr;
        }
        bindings_.vertexBuffers[slot].assign(buffer);
        bindings_.strides[slot] = pStrides ? pStrides[i] : 0;
        bindings_.offsets[slot] = pOffsets ? pOffsets[i] : 0;
    }
    bindings_.inputChanged = true;
}

void STDMETHODCALLTYPE Device::IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format, UINT Offset) {
    const char* call = "ID3D10Device::IASetIndexBuffer";
    Buffer* buffer = static_cast<Buffer*>(pIndexBuffer);
    if (buffer && Format != DXGI_FORMAT_R16_UINT && Format != DXGI_FORMAT_R32_UINT) {
        reportError(call, "index format %s is neither R16_UINT nor R32_UINT", formatName(Format));
        buffer = nullptr;
    }
    if (buffer && !(buffer->desc().BindFlags & D3D10_BIND_INDEX_BUFFER)) {
        reportError(call, "the buffer was not created with D3D10_BIND_INDEX_BUFFER");
        buffer = nullptr;
    }
    bindings_.indexBuffer.assign(buffer);
    bindings_.indexType = Format == DXGI_FORMAT_R16_UINT ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    bindings_.indexOffset = Offset;
    bindings_.inputChanged = true;
}

void STDMETHODCALLTYPE Device::IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) {
    bindings_.primitiveMode = glTopology(Topology);
}

// ---------------------------------------------------------------------------------------------
// Draws

// The layout's vertex array (the empty one without a layout) with the bound buffers attached
// (a slot without a buffer reads zeros, as in Direct3D).
void Device::attachVertexInput() {
    const InputLayout* layout = bindings_.inputLayout.get();
    VertexInput input;
    input.vertexArray = layout ? layout->vertexArray() : emptyVao_;
    input.slotMask = layout ? layout->slotMask() : 0;
    for (UINT slot = 0; slot < PipelineBindings::kVertexSlots; ++slot) {
        if (!(input.slotMask & (1u << slot))) continue;
        const Buffer* buffer = bindings_.vertexBuffers[slot].get();
        input.buffers[slot] = buffer ? buffer->name() : zeroBuffer_;
        input.offsets[slot] = buffer ? static_cast<GLintptr>(bindings_.offsets[slot]) : 0;
        input.strides[slot] = buffer ? static_cast<GLsizei>(bindings_.strides[slot]) : 0;
    }
    const Buffer* indices = bindings_.indexBuffer.get();
    input.indexBuffer = indices ? indices->name() : 0;
    frame_.attachVertexInput(input);
}

bool Device::prepareDraw(const char* call) {
    if (!makeCurrent()) return false;
    // Direct3D draws nothing without a vertex shader or a topology.
    if (bindings_.pipeline == 0) {
        reportNote(drawWithoutShaders_, call,
                   "no shaders are bound (apply an effect pass first); nothing drawn (said once)");
        return false;
    }
    if (bindings_.primitiveMode == 0) {
        reportNote(drawWithoutTopology_, call, "no primitive topology is set; nothing drawn (said once)");
        return false;
    }
    // Direct3D 10 cuts strips at the all-ones index; in lists that index is just a vertex
    // number. GL's restart applies to every topology, so it is on for strips only.
    frame_.setPrimitiveRestart(isStrip(bindings_.primitiveMode));
    if (bindings_.inputChanged) {
        attachVertexInput();
        bindings_.inputChanged = false;
    }
    noteDrawUses();
    recordClearsForDraw();
    keepRecordBounded();
    return true;
}

void STDMETHODCALLTYPE Device::Draw(UINT VertexCount, UINT StartVertexLocation) {
    if (VertexCount == 0 || !prepareDraw("ID3D10Device::Draw")) return;
    frame_.drawArrays(bindings_.primitiveMode, static_cast<GLint>(StartVertexLocation),
                      static_cast<GLsizei>(VertexCount));
}

void STDMETHODCALLTYPE Device::DrawIndexed(UINT IndexCount, UINT StartIndexLocation, INT BaseVertexLocation) {
    const char* call = "ID3D10Device::DrawIndexed";
    if (IndexCount == 0 || !prepareDraw(call)) return;
    const Buffer* indices = bindings_.indexBuffer.get();
    if (indices == nullptr) {
        reportError(call, "no index buffer is bound; nothing drawn");
        return;
    }
    const std::uintptr_t indexSize = bindings_.indexType == GL_UNSIGNED_SHORT ? 2 : 4;
    std::uintptr_t start =
        bindings_.indexOffset + static_cast<std::uintptr_t>(StartIndexLocation) * indexSize;
    frame_.drawElements(bindings_.primitiveMode, static_cast<GLsizei>(IndexCount), bindings_.indexType, start,
                        BaseVertexLocation);
}

// ---------------------------------------------------------------------------------------------
// Output merger and rasterizer

bool Device::boundForReading(const Texture2D* texture) const {
    for (GLuint unit = 0; unit < textureUnits(); ++unit) {
        const ShaderResourceView* view = bindings_.shaderResources[unit].get();
        if (view && view->texture() == texture) return true;
    }
    return false;
}

bool Device::boundForOutput(const Texture2D* texture) const {
    // Textures are compared, not views, so a view of another mip of the same texture counts too.
    for (const ComRef<RenderTargetView>& view : bindings_.renderTargets) {
        if (view && view->texture() == texture) return true;
    }
    return bindings_.depthStencil && bindings_.depthStencil->texture() == texture;
}

void Device::unbindShaderResourcesOf(const Texture2D* texture) {
    for (GLuint unit = 0; unit < textureUnits(); ++unit) {
        ComRef<ShaderResourceView>& view = bindings_.shaderResources[unit];
        if (!view || view->texture() != texture) continue;
        reportNote(outputWhileRead_, "ID3D10Device::OMSetRenderTargets",
                   "a texture bound for reading (unit %u) is now bound for output; its "
                   "shader-resource binding is removed, as Direct3D 10 does (said once)",
                   unit);
        frame_.bindTextureUnit(unit, 0);
        view.reset();
    }
}

// The framebuffer with the bound views attached (the attachment-less one when there are none).
void Device::updateOutputFramebuffer() {
    FramebufferKey key;
    for (UINT slot = 0; slot < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        const RenderTargetView* view = bindings_.renderTargets[slot].get();
        if (view == nullptr) continue;
        key.textures[slot] = view->texture()->name();
        key.mips[slot] = view->mip();
    }
    if (const DepthStencilView* view = bindings_.depthStencil.get()) {
        key.textures[FramebufferKey::kDepthSlot] = view->texture()->name();
        key.mips[FramebufferKey::kDepthSlot] = view->mip();
    }
    bindings_.framebuffer = key.empty() ? nullFramebuffer_ : framebuffers_.get(key);
    recordOutputFramebuffer();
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
        // The call replaces the whole set: after three targets, a call with one leaves slots 1 and
        // 2 empty. A null array empties all slots.
        ID3D10RenderTargetView* view =
            slot < NumViews && ppRenderTargetViews ? ppRenderTargetViews[slot] : nullptr;
        bindings_.renderTargets[slot].assign(static_cast<RenderTargetView*>(view));
    }
    bindings_.depthStencil.assign(static_cast<DepthStencilView*>(pDepthStencilView));
    // The hazard rule: what is bound for output is not bound for reading.
    for (const ComRef<RenderTargetView>& view : bindings_.renderTargets) {
        if (view) unbindShaderResourcesOf(view->texture());
    }
    if (bindings_.depthStencil) unbindShaderResourcesOf(bindings_.depthStencil->texture());
    // Last, because the framebuffer is chosen from the bindings set above.
    updateOutputFramebuffer();
}

void STDMETHODCALLTYPE Device::RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) {
    if (NumViewports > 16 || (NumViewports > 0 && pViewports == nullptr)) {
        reportError("ID3D10Device::RSSetViewports", "%u viewports, at most 16", NumViewports);
        return;
    }
    if (!makeCurrent()) return;
    // With the upper-left origin a Direct3D viewport is a GL viewport as it stands.
    frame_.setViewports(NumViewports, pViewports);
}

// Rectangles in pixels from the top left, right and bottom excluded; with the upper-left origin
// that is GL's scissor box as it stands. A rectangle whose right or bottom lies before its left
// or top is empty. They take effect where the rasterizer state enables the scissor test; the
// ones not given become empty, as in Direct3D.
void STDMETHODCALLTYPE Device::RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) {
    if (NumRects > 16 || (NumRects > 0 && pRects == nullptr)) {
        reportError("ID3D10Device::RSSetScissorRects", "%u rectangles, at most 16", NumRects);
        return;
    }
    if (!makeCurrent()) return;
    GLint boxes[16][4] = {};
    for (UINT i = 0; i < NumRects; ++i) {
        const D3D10_RECT& rect = pRects[i];
        boxes[i][0] = rect.left;
        boxes[i][1] = rect.top;
        boxes[i][2] = std::max<LONG>(rect.right - rect.left, 0);
        boxes[i][3] = std::max<LONG>(rect.bottom - rect.top, 0);
    }
    frame_.setScissorBoxes(boxes);
}

// ---------------------------------------------------------------------------------------------
// Clears: the whole view, whatever the write masks and the scissor test say.
//
// A clear is held back until the view's contents are next used, and recorded then: through
// the framebuffer of the draw that writes the view, or on its own framebuffer when something
// else comes first (a draw that reads it, a copy, the end of the frame). llvmpipe folds a
// clear made through a draw's framebuffer before its first triangle into that pass, where a
// clear on a framebuffer of its own is a pass of its own.

void Device::deferClear(Texture2D* texture, UINT mip, GLuint framebuffer, bool depth, const FLOAT value[4]) {
    // A texture of one mip and one slice is overwritten whole.
    if (texture->single()) {
        noteWholeWrite(texture);
    } else {
        notePartWrite(texture);
    }
    DeferredClear* clear = nullptr;
    for (unsigned i = 0; i < deferredClearCount_; ++i) {
        DeferredClear& held = deferredClears_[i];
        if (held.texture == texture && held.mip == mip && held.depth == depth)
            clear = &held;  // cleared again
    }
    if (clear == nullptr) {
        if (deferredClearCount_ == kDeferredClears) recordClear(0, 0, 0, false);
        clear = &deferredClears_[deferredClearCount_++];
    }
    *clear = {texture, mip, framebuffer, depth, {value[0], value[1], value[2], value[3]}};
}

// Records held clear `index` through a draw's `framebuffer` at `drawBuffer` (its render-target
// slot) when `throughDraw`, else on the view's own framebuffer, and lets go of it.
void Device::recordClear(unsigned index, GLuint framebuffer, GLuint drawBuffer, bool throughDraw) {
    const DeferredClear clear = deferredClears_[index];
    for (unsigned i = index + 1; i < deferredClearCount_; ++i) deferredClears_[i - 1] = deferredClears_[i];
    --deferredClearCount_;
    const GLuint target = throughDraw ? framebuffer : clear.ownFramebuffer;
    if (clear.depth) {
        frame_.clearDepth(target, clear.value[0]);
    } else {
        frame_.clearColor(target, throughDraw ? drawBuffer : 0, clear.value);
    }
}

void Device::recordHeldClears() {
    while (deferredClearCount_ > 0) recordClear(0, 0, 0, false);
}

// The render-target slot (0 for the depth view) at which the bound output writes what `clear`
// clears, or -1.
int Device::outputSlotOf(const DeferredClear& clear) const {
    if (clear.depth) {
        const DepthStencilView* view = bindings_.depthStencil.get();
        return view && view->texture() == clear.texture && view->mip() == clear.mip ? 0 : -1;
    }
    for (UINT slot = 0; slot < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++slot) {
        const RenderTargetView* view = bindings_.renderTargets[slot].get();
        if (view && view->texture() == clear.texture && view->mip() == clear.mip)
            return static_cast<int>(slot);
    }
    return -1;
}

// Before a draw: the held clears of the views it writes go through its framebuffer, those of
// the textures it reads on their own framebuffers; the others stay held. (A texture is never
// both: the hazard rule unbinds for reading what is bound for output.)
void Device::recordClearsForDraw() {
    for (unsigned i = 0; i < deferredClearCount_;) {
        const DeferredClear& clear = deferredClears_[i];
        const int slot = outputSlotOf(clear);
        if (slot >= 0) {
            recordClear(i, bindings_.framebuffer, static_cast<GLuint>(slot), true);
        } else if (boundForReading(clear.texture)) {
            recordClear(i, 0, 0, false);
        } else {
            ++i;
        }
    }
}

void STDMETHODCALLTYPE Device::ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                                     const FLOAT ColorRGBA[4]) {
    if (pRenderTargetView == nullptr || ColorRGBA == nullptr) {
        reportError("ID3D10Device::ClearRenderTargetView", "no view or no colour");
        return;
    }
    if (!makeCurrent()) return;
    RenderTargetView* view = static_cast<RenderTargetView*>(pRenderTargetView);
    deferClear(view->texture(), view->mip(), view->clearFramebuffer(), false, ColorRGBA);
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
    const FLOAT depth[4] = {std::clamp(Depth, 0.0f, 1.0f), 0, 0, 0};
    deferClear(view->texture(), view->mip(), view->clearFramebuffer(), true, depth);
}

// ---------------------------------------------------------------------------------------------
// ClearState, Flush, CopyResource

void STDMETHODCALLTYPE Device::ClearState() {
    bool current = makeCurrent();
    bindings_.inputLayout.reset();
    for (UINT slot = 0; slot < PipelineBindings::kVertexSlots; ++slot) {
        bindings_.vertexBuffers[slot].reset();
        bindings_.strides[slot] = bindings_.offsets[slot] = 0;
    }
    bindings_.indexBuffer.reset();
    bindings_.indexOffset = 0;
    bindings_.primitiveMode = 0;
    bindings_.inputChanged = true;
    for (ComRef<RenderTargetView>& view : bindings_.renderTargets) view.reset();
    bindings_.depthStencil.reset();
    for (GLuint unit = 0; unit < textureUnits(); ++unit) {
        if (!bindings_.shaderResources[unit]) continue;
        if (current) frame_.bindTextureUnit(unit, 0);
        bindings_.shaderResources[unit].reset();
    }
    if (current) bindDefaults();
}

// The recorded work goes to GL now (so the frame is drawn whole at Present).
void STDMETHODCALLTYPE Device::Flush() {
    if (!makeCurrent()) return;
    runRecordedWork();
    glFlush();
}

namespace {

void copyBuffer(const char* call, Buffer& dst, const Buffer& src) {
    if (dst.desc().ByteWidth != src.desc().ByteWidth) {
        reportError(call, "buffers of %u and %u bytes", dst.desc().ByteWidth, src.desc().ByteWidth);
        return;
    }
    glCopyNamedBufferSubData(src.name(), dst.name(), 0, 0, dst.desc().ByteWidth);
}

// Between two textures of the same size, mips and format; staging textures are processor
// memory.
void copyTexture(Texture2D& dst, Texture2D& src) {
    const TextureFormat& format = src.format();
    const D3D10_TEXTURE2D_DESC& desc = src.desc();
    GLsizei width = static_cast<GLsizei>(desc.Width);
    GLsizei height = static_cast<GLsizei>(desc.Height);
    if (dst.staging() && src.staging()) {
        dst.memory() = src.memory();
    } else if (dst.staging()) {
        // Read back at once: Map then never waits. Rows arrive row 0 first, as Direct3D has them.
        glGetTextureImage(src.name(), 0, format.format, format.type,
                          static_cast<GLsizei>(dst.memory().size()), dst.memory().data());
    } else if (src.staging()) {
        glTextureSubImage2D(dst.name(), 0, 0, 0, width, height, format.format, format.type,
                            src.memory().data());
    } else {
        for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
            glCopyImageSubData(src.name(), GL_TEXTURE_2D, static_cast<GLint>(mip), 0, 0, 0, dst.name(),
                               GL_TEXTURE_2D, static_cast<GLint>(mip), 0, 0, 0, std::max(1, width >> mip),
                               std::max(1, height >> mip), 1);
        }
    }
}

}  // namespace

void STDMETHODCALLTYPE Device::CopyResource(ID3D10Resource* pDstResource, ID3D10Resource* pSrcResource) {
    const char* call = "ID3D10Device::CopyResource";
    if (pDstResource == nullptr || pSrcResource == nullptr || pDstResource == pSrcResource) {
        reportError(call, "needs two different resources");
        return;
    }
    // The copy is made at once, after the recorded work that comes before it. A copy into
    // processor memory (a read-back) changes nothing a frame uses.
    // A read-back waits for that work: within the hang limit, as Present does.
    Texture2D* dstTexture = asTexture2D(pDstResource);
    if (dstTexture && dstTexture->staging()) {
        if (!makeCurrent()) return;
        runRecordedWork();
        if (!finishSentWork()) return;
    } else if (!prepareForChange()) {
        return;
    }
    Buffer* dstBuffer = asBuffer(pDstResource);
    Buffer* srcBuffer = asBuffer(pSrcResource);
    if (dstBuffer && srcBuffer) {
        copyBuffer(call, *dstBuffer, *srcBuffer);
        return;
    }
    Texture2D* dst = asTexture2D(pDstResource);
    Texture2D* src = asTexture2D(pSrcResource);
    if (dst == nullptr || src == nullptr) {
        reportError(call, "a buffer and a texture cannot be copied into each other");
        return;
    }
    if (!validateTextureCopy(dst->desc(), dst->mapped(), src->desc(), src->mapped())) return;
    copyTexture(*dst, *src);
}

// ---------------------------------------------------------------------------------------------
// The frame's record

void Device::runRecordedWork() {
    recordHeldClears();
    if (!frame_.hasPending() || !makeCurrent()) return;
    // Where GL could wait for earlier work (a pass that never ends), it is waited for within
    // the hang limit first; work given up there stops the run and removes the device.
    const auto waitPoint = [](void* device) { return static_cast<Device*>(device)->finishSentWork(); };
    // The first draws of a program are where the driver makes its machine code.
    const DriverDeadline deadline("the frame's work (compiling its shaders)");
    frame_.runPending(gl_, waitPoint, this);
}

bool Device::prepareForChange() {
    if (!makeCurrent()) return false;
    runRecordedWork();
    changedSinceLastFrame_ = true;
    return !removed_;
}

bool Device::finishFrame() {
    recordHeldClears();
    const bool repeat = haveLastFrame_ && !changedSinceLastFrame_ && frameRepeatable_ &&
                        !frame_.partlyRun() && frame_.sameAs(lastFrame_);
    if (repeat) {
        ++repeatedFrames_;
    } else {
        runRecordedWork();
    }
    // This frame is the one the next is held against (after a repeat the two are the same).
    std::swap(frame_, lastFrame_);
    frame_.restart();
    haveLastFrame_ = true;
    changedSinceLastFrame_ = false;
    frameRepeatable_ = true;
    ++frameNumber_;
    bufferUseCount_ = 0;
    return !repeat;
}

void Device::noteWholeWrite(Texture2D* texture) {
    switch (texture->frameUse(frameNumber_)) {
    case FrameUse::kNone: texture->setFrameUse(frameNumber_, FrameUse::kProduced); break;
    case FrameUse::kRead:  // read as the last frame left it, then overwritten
        frameRepeatable_ = false;
        break;
    case FrameUse::kProduced: break;
    }
}

// A draw into it, or a clear of one of its mips: what it holds after depends on what it held.
void Device::notePartWrite(Texture2D* texture) {
    if (texture->frameUse(frameNumber_) != FrameUse::kProduced) frameRepeatable_ = false;
}

void Device::noteRead(Texture2D* texture) {
    if (texture->frameUse(frameNumber_) == FrameUse::kNone) {
        texture->setFrameUse(frameNumber_, FrameUse::kRead);
    }
}

void Device::noteBufferUse(GLuint buffer, bool wholeWrite) {
    BufferUse* use = nullptr;
    for (unsigned i = 0; i < bufferUseCount_; ++i) {
        if (bufferUses_[i].buffer == buffer) use = &bufferUses_[i];
    }
    if (use == nullptr) {
        if (bufferUseCount_ == kTrackedBuffers) {
            frameRepeatable_ = false;  // more than are followed: no repeat is recognised
            return;
        }
        use = &bufferUses_[bufferUseCount_++];
        *use = {buffer, wholeWrite ? FrameUse::kProduced : FrameUse::kRead};
        return;
    }
    if (wholeWrite && use->use == FrameUse::kRead) frameRepeatable_ = false;
}

// A draw writes its render targets and depth view and reads its shader resources and uniform
// buffers (whether the pass uses them or not).
void Device::noteDrawUses() {
    for (const ComRef<RenderTargetView>& view : bindings_.renderTargets) {
        if (view) notePartWrite(view->texture());
    }
    if (bindings_.depthStencil) notePartWrite(bindings_.depthStencil->texture());
    for (GLuint unit = 0; unit < textureUnits(); ++unit) {
        if (const ShaderResourceView* view = bindings_.shaderResources[unit].get()) noteRead(view->texture());
    }
    for (GLuint buffer : bindings_.uniformBuffers) {
        if (buffer != 0) noteBufferUse(buffer, false);
    }
}

void Device::uploadUniformBuffer(GLuint buffer, const void* bytes, GLsizeiptr size) {
    if (!makeCurrent()) return;
    frame_.uploadUniformBuffer(buffer, bytes, size);
    noteBufferUse(buffer, true);
    keepRecordBounded();
}

// A program that draws on without Present (a benchmark, a test) has its work run and
// forgotten every so often: 16 MB of record, some tens of thousands of draws.
void Device::keepRecordBounded() {
    constexpr std::size_t kMostWords = std::size_t{4} << 20;
    if (frame_.size() < kMostWords) return;
    runRecordedWork();
    frame_.dropRun();
}

}  // namespace platform::gl
