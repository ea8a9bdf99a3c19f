// Inside the layer: the GL work of one frame, written down as the program makes its calls and
// carried out later, at Present or sooner when something needs the finished work (a copy, a
// read-back, a GL object about to be deleted).
//
// The record is a list of words: each operation is one header word (its kind and the number of
// words that follow) and its arguments, values copied in (a state's whole description, a
// constant buffer's bytes), never pointers. Two frames that made the same calls with the same
// values therefore have the same words, and `sameAs` is one comparison of memory. The storage
// is kept from frame to frame (`restart` empties it without giving it back), so recording a
// frame allocates nothing once the first frames have sized it.
//
// Running goes through the device's GlStateCache, which skips what GL already has, exactly as
// the calls did when they were made at once.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/d3d10/gl_state_cache.h"

namespace platform::gl {

// The vertex buffers and the index buffer attached to a layout's vertex array for a draw.
struct VertexInput {
    static constexpr unsigned kSlots = D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT;
    GLuint vertexArray = 0;
    GLuint indexBuffer = 0;
    unsigned slotMask = 0;  // the slots the layout reads; the others are not attached
    GLuint buffers[kSlots] = {};
    GLintptr offsets[kSlots] = {};
    GLsizei strides[kSlots] = {};
};

// How the frame being recorded has used a texture or buffer so far: not at all, read it (its
// contents from before the frame), or overwritten it whole before anything else.
enum class FrameUse : std::uint8_t { kNone, kRead, kProduced };

class FrameRecord {
public:
    // Bindings and states, as gl_state_cache.h applies them.
    void bindProgramPipeline(GLuint pipeline);
    void bindFramebuffer(GLuint framebuffer);
    void bindTextureUnit(GLuint unit, GLuint texture);
    void bindSampler(GLuint unit, GLuint sampler);
    void bindUniformBuffer(GLuint binding, GLuint buffer);
    void setPrimitiveRestart(bool on);
    void applyBlendState(const D3D10_BLEND_DESC& desc, const FLOAT factor[4], UINT sampleMask);
    void applyDepthStencilState(const D3D10_DEPTH_STENCIL_DESC& desc, UINT stencilRef);
    void applyRasterizerState(const D3D10_RASTERIZER_DESC& desc);
    void attachVertexInput(const VertexInput& input);
    // Viewports 0 to count - 1 (at most 16).
    void setViewports(UINT count, const D3D10_VIEWPORT* viewports);
    // All 16 scissor boxes: x, y, width, height from the top left.
    void setScissorBoxes(const GLint (&boxes)[16][4]);

    // Work.
    // The whole of a uniform buffer's contents (`size` bytes from `bytes`, copied now).
    void uploadUniformBuffer(GLuint buffer, const void* bytes, GLsizeiptr size);
    void drawArrays(GLenum mode, GLint first, GLsizei count);
    void drawElements(GLenum mode, GLsizei count, GLenum type, std::uintptr_t offset, GLint baseVertex);
    // Draw buffer `drawBuffer` of the framebuffer, or its depth, whole.
    void clearColor(GLuint framebuffer, GLuint drawBuffer, const FLOAT rgba[4]);
    void clearDepth(GLuint framebuffer, GLfloat depth);

    // Carries out what was recorded since the last run, in order, through `cache`. Before a
    // step that could make GL wait for the work sent before it (another framebuffer, or a
    // uniform upload, after draws or clears), `waitPoint(context)` is called when given; false
    // from it ends the run there, and the rest is never run.
    using WaitPoint = bool (*)(void* context);
    void runPending(GlStateCache& cache, WaitPoint waitPoint = nullptr, void* context = nullptr);
    bool hasPending() const { return ran_ < words_.size(); }
    // Some of this frame's work has been carried out already.
    bool partlyRun() const { return ran_ > 0 || dropped_; }
    // Forgets what has been run, to keep a frame without end (no Present) within bounds; the
    // frame is then never the same as another.
    void dropRun();
    // The same operations with the same arguments, in the same order.
    bool sameAs(const FrameRecord& other) const;
    // Empty again for the next frame; the storage stays.
    void restart();
    std::size_t size() const { return words_.size(); }

private:
    enum class Op : std::uint32_t;
    // Appends the header of an operation with `payload` words after it, and returns where
    // those words go.
    std::uint32_t* append(Op op, std::size_t payload);
    template <class... Values>
    void appendWords(Op op, Values... values);

    std::vector<std::uint32_t> words_;
    std::size_t ran_ = 0;   // words carried out so far
    bool dropped_ = false;  // dropRun has forgotten some of the frame
};

}  // namespace platform::gl
