/*
 * Turns calls into packed 32-bit words in one vector, and later decodes those words into GL calls.
 * The recording methods get their space from append and fill it in a fixed order; runPending reads
 * the arguments back in that same order, so the two sides of an operation must be changed
 * together. ran_ marks where the next run starts, which lets recording and running alternate
 * within a frame. Unused bytes are kept at zero and padding is kept out, because sameAs compares
 * the raw words.
 */
#include "platform/d3d10/frame_record.h"

#include <cstring>

namespace platform::gl {

// The value is stored in the top 8 bits of a header, so it must stay below 256. A new operation
// needs a recording method and a case in runPending, whose switch has no default: without the case
// its words would be skipped silently.
enum class FrameRecord::Op : std::uint32_t {
    kPipeline,
    kFramebuffer,
    kTexture,
    kSampler,
    kUniformBuffer,
    kPrimitiveRestart,
    kBlend,
    kDepthStencil,
    kRasterizer,
    kVertexInput,
    kViewports,
    kScissors,
    kUniformData,
    kDrawArrays,
    kDrawElements,
    kClearColor,
    kClearDepth,
};

namespace {

// A header word: the operation in the top 8 bits, the number of argument words below.
constexpr unsigned kCountBits = 24;
// The mask is 0x00FFFFFF, so a payload may have at most 16777215 words; a larger count would run
// into the operation's bits.
constexpr std::uint32_t kCountMask = (1u << kCountBits) - 1;

// Rounds up to whole words: 4 bytes need (4 + 3) / 4 = 1 word, 5 bytes need 2, and 0 bytes need
// none.
constexpr std::size_t wordsFor(std::size_t bytes) { return (bytes + 3) / 4; }

std::uint32_t word(std::uint32_t value) { return value; }
std::uint32_t word(GLint value) { return static_cast<std::uint32_t>(value); }
// Keeps the float's bits and does not convert its value, so a fraction such as 0.5 survives;
// runPending copies the bits back with memcpy.
std::uint32_t word(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Copies `value` to `at` and moves past it (whole words; the rest of the last one stays 0).
template <class T>
void put(std::uint32_t*& at, const T& value) {
    // The bytes are copied raw, so T must be trivially copyable, and the space must already be
    // counted in the payload given to append, as nothing is checked here.
    std::memcpy(at, &value, sizeof value);
    at += wordsFor(sizeof value);
}

// Reads back what put wrote.
template <class T>
T take(const std::uint32_t*& at) {
    // T must have the size and the place in the order that put used; a mismatch shifts every later
    // argument of the same operation.
    T value;
    std::memcpy(&value, at, sizeof value);
    at += wordsFor(sizeof value);
    return value;
}

}  // namespace

// The returned pointer is good only until the next append, since resizing may move the storage.
// Callers therefore fill in one operation completely before they start another.
std::uint32_t* FrameRecord::append(Op op, std::size_t payload) {
    const std::size_t start = words_.size();
    // New words are zero, so the unused bytes of a partly filled word compare equal too.
    words_.resize(start + 1 + payload);
    // For example, kTexture has the value 2 and takes 2 arguments, so its header is 0x02000002.
    words_[start] = (static_cast<std::uint32_t>(op) << kCountBits) | static_cast<std::uint32_t>(payload);
    return words_.data() + start + 1;
}

// For operations whose arguments take one word each. The comma fold runs from left to right, so
// the words land in argument order, which is the order runPending indexes them as at[0], at[1] and
// so on.
template <class... Values>
void FrameRecord::appendWords(Op op, Values... values) {
    std::uint32_t* at = append(op, sizeof...(Values));
    ((*at++ = word(values)), ...);
}

void FrameRecord::bindProgramPipeline(GLuint pipeline) { appendWords(Op::kPipeline, pipeline); }
void FrameRecord::bindFramebuffer(GLuint framebuffer) { appendWords(Op::kFramebuffer, framebuffer); }
void FrameRecord::bindTextureUnit(GLuint unit, GLuint texture) { appendWords(Op::kTexture, unit, texture); }
void FrameRecord::bindSampler(GLuint unit, GLuint sampler) { appendWords(Op::kSampler, unit, sampler); }
void FrameRecord::bindUniformBuffer(GLuint binding, GLuint buffer) {
    appendWords(Op::kUniformBuffer, binding, buffer);
}
void FrameRecord::setPrimitiveRestart(bool on) { appendWords(Op::kPrimitiveRestart, GLuint{on}); }

void FrameRecord::applyBlendState(const D3D10_BLEND_DESC& desc, const FLOAT factor[4], UINT sampleMask) {
    // The 5 extra words are the four blend factors and the sample mask.
    std::uint32_t* at = append(Op::kBlend, wordsFor(sizeof desc) + 5);
    put(at, desc);
    for (int i = 0; i < 4; ++i) put(at, factor[i]);
    put(at, sampleMask);
}

// The 14 words are four single fields, one word for both stencil masks, four for each of the two
// faces, and the reference value: 4 + 1 + 8 + 1.
void FrameRecord::applyDepthStencilState(const D3D10_DEPTH_STENCIL_DESC& desc, UINT stencilRef) {
    // Field by field: the description has padding, whose bytes need not be the same each time.
    std::uint32_t* at = append(Op::kDepthStencil, 14);
    const D3D10_DEPTH_STENCILOP_DESC* faces[2] = {&desc.FrontFace, &desc.BackFace};
    put(at, desc.DepthEnable);
    put(at, desc.DepthWriteMask);
    put(at, desc.DepthFunc);
    put(at, desc.StencilEnable);
    // Packs two 8-bit masks into one word: read mask 0xFF and write mask 0x0F give 0x0FFF, which
    // runPending splits with & 0xff and >> 8.
    put(at, static_cast<UINT>(desc.StencilReadMask | (desc.StencilWriteMask << 8)));
    for (const D3D10_DEPTH_STENCILOP_DESC* face : faces) {
        put(at, face->StencilFailOp);
        put(at, face->StencilDepthFailOp);
        put(at, face->StencilPassOp);
        put(at, face->StencilFunc);
    }
    put(at, stencilRef);
}

void FrameRecord::applyRasterizerState(const D3D10_RASTERIZER_DESC& desc) {
    std::uint32_t* at = append(Op::kRasterizer, wordsFor(sizeof desc));
    put(at, desc);
}

void FrameRecord::attachVertexInput(const VertexInput& input) {
    unsigned slots = 0;
    for (unsigned slot = 0; slot < VertexInput::kSlots; ++slot) slots += (input.slotMask >> slot) & 1u;
    // Only slots in the mask take space. Where GLintptr has 8 bytes a slot needs 2 + 2 words, so
    // mask 0b101 gives 3 + 2 * 4 = 11.
    std::uint32_t* at = append(Op::kVertexInput, 3 + slots * (wordsFor(sizeof(GLintptr)) + 2));
    put(at, input.vertexArray);
    put(at, input.indexBuffer);
    put(at, input.slotMask);
    for (unsigned slot = 0; slot < VertexInput::kSlots; ++slot) {
        // Slot numbers are not stored: runPending works them out from the mask, so both loops must
        // visit the slots in the same rising order.
        if (!(input.slotMask & (1u << slot))) continue;
        put(at, input.buffers[slot]);
        put(at, input.offsets[slot]);
        put(at, input.strides[slot]);
    }
}

void FrameRecord::setViewports(UINT count, const D3D10_VIEWPORT* viewports) {
    // One word for the count and six floats for each viewport, so two viewports take 13 words.
    std::uint32_t* at = append(Op::kViewports, 1 + count * 6);
    put(at, count);
    for (UINT i = 0; i < count; ++i) {
        const D3D10_VIEWPORT& viewport = viewports[i];
        put(at, static_cast<GLfloat>(viewport.TopLeftX));
        put(at, static_cast<GLfloat>(viewport.TopLeftY));
        put(at, static_cast<GLfloat>(viewport.Width));
        put(at, static_cast<GLfloat>(viewport.Height));
        put(at, viewport.MinDepth);
        put(at, viewport.MaxDepth);
    }
}

void FrameRecord::setScissorBoxes(const GLint (&boxes)[16][4]) {
    std::uint32_t* at = append(Op::kScissors, wordsFor(sizeof boxes));
    put(at, boxes);
}

void FrameRecord::uploadUniformBuffer(GLuint buffer, const void* bytes, GLsizeiptr size) {
    const std::size_t length = static_cast<std::size_t>(size);
    // The payload counts whole words, so the exact byte length is stored as well: 18 bytes take 2
    // + 5 words, at[1] holds 18, and the last two bytes stay zero for sameAs.
    std::uint32_t* at = append(Op::kUniformData, 2 + wordsFor(length));
    put(at, buffer);
    put(at, static_cast<std::uint32_t>(length));
    std::memcpy(at, bytes, length);
}

void FrameRecord::drawArrays(GLenum mode, GLint first, GLsizei count) {
    appendWords(Op::kDrawArrays, mode, first, count);
}

// The stored order is not the parameter order: baseVertex goes before offset, and runPending takes
// them that way. The offset is stored at its full width, which may be more than one word.
void FrameRecord::drawElements(GLenum mode, GLsizei count, GLenum type, std::uintptr_t offset,
                               GLint baseVertex) {
    std::uint32_t* at = append(Op::kDrawElements, 4 + wordsFor(sizeof offset));
    put(at, mode);
    put(at, count);
    put(at, type);
    put(at, baseVertex);
    put(at, offset);
}

void FrameRecord::clearColor(GLuint framebuffer, GLuint drawBuffer, const FLOAT rgba[4]) {
    appendWords(Op::kClearColor, framebuffer, drawBuffer, rgba[0], rgba[1], rgba[2], rgba[3]);
}

void FrameRecord::clearDepth(GLuint framebuffer, GLfloat depth) {
    appendWords(Op::kClearDepth, framebuffer, depth);
}

void FrameRecord::runPending(GlStateCache& cache, WaitPoint waitPoint, void* context) {
    // ran_ is an index and not a pointer, because the vector may have moved its storage since the
    // last run.
    const std::uint32_t* at = words_.data() + ran_;
    const std::uint32_t* const end = words_.data() + words_.size();
    bool sentSinceWait = false;  // draws or clears went to GL since the last wait point
    while (at < end) {
        const std::uint32_t header = *at++;
        // Worked out before the switch, as take moves `at` in some cases and leaves it alone in
        // others.
        const std::uint32_t* next = at + (header & kCountMask);
        const Op op = static_cast<Op>(header >> kCountBits);
        // A framebuffer the cache already has bound is no wait point. The test has to be made
        // before the switch, which may change the cache.
        const bool waits = (op == Op::kFramebuffer && at[0] != cache.framebuffer) || op == Op::kUniformData;
        // For draw, upload, upload, draw, upload, the callback is asked before the first and the
        // third upload; the second has no new work ahead of it.
        if (waits && sentSinceWait && waitPoint != nullptr) {
            // This leaves the while loop, after which ran_ is still moved to the end, so the steps
            // left over no longer count as pending.
            if (!waitPoint(context)) break;
            sentSinceWait = false;
        }
        sentSinceWait = sentSinceWait || op == Op::kDrawArrays || op == Op::kDrawElements ||
                        op == Op::kClearColor || op == Op::kClearDepth;
        switch (op) {
        case Op::kPipeline: gl::bindProgramPipeline(cache, at[0]); break;
        case Op::kFramebuffer: gl::bindFramebuffer(cache, at[0]); break;
        case Op::kTexture: gl::bindTextureUnit(cache, at[0], at[1]); break;
        case Op::kSampler: gl::bindSampler(cache, at[0], at[1]); break;
        case Op::kUniformBuffer: gl::bindUniformBuffer(cache, at[0], at[1]); break;
        case Op::kPrimitiveRestart: gl::setPrimitiveRestart(cache, at[0] != 0); break;
        case Op::kBlend: {
            const auto desc = take<D3D10_BLEND_DESC>(at);
            FLOAT factor[4];
            for (FLOAT& f : factor) f = take<FLOAT>(at);
            gl::applyBlendState(cache, desc, factor, take<UINT>(at));
            break;
        }
        case Op::kDepthStencil: {
            D3D10_DEPTH_STENCIL_DESC desc{};
            desc.DepthEnable = take<BOOL>(at);
            desc.DepthWriteMask = take<D3D10_DEPTH_WRITE_MASK>(at);
            desc.DepthFunc = take<D3D10_COMPARISON_FUNC>(at);
            desc.StencilEnable = take<BOOL>(at);
            const UINT masks = take<UINT>(at);
            desc.StencilReadMask = static_cast<UINT8>(masks & 0xff);
            desc.StencilWriteMask = static_cast<UINT8>(masks >> 8);
            for (D3D10_DEPTH_STENCILOP_DESC* face : {&desc.FrontFace, &desc.BackFace}) {
                face->StencilFailOp = take<D3D10_STENCIL_OP>(at);
                face->StencilDepthFailOp = take<D3D10_STENCIL_OP>(at);
                face->StencilPassOp = take<D3D10_STENCIL_OP>(at);
                face->StencilFunc = take<D3D10_COMPARISON_FUNC>(at);
            }
            gl::applyDepthStencilState(cache, desc, take<UINT>(at));
            break;
        }
        case Op::kRasterizer: gl::applyRasterizerState(cache, take<D3D10_RASTERIZER_DESC>(at)); break;
        case Op::kVertexInput: {
            const auto vertexArray = take<GLuint>(at);
            const auto indexBuffer = take<GLuint>(at);
            const auto slotMask = take<unsigned>(at);
            gl::bindVertexArray(cache, vertexArray);
            for (unsigned slot = 0; slot < VertexInput::kSlots; ++slot) {
                if (!(slotMask & (1u << slot))) continue;
                // The values are taken into locals because C++ does not fix the order in which
                // function arguments are evaluated; at most one take may stand inside a call.
                const auto buffer = take<GLuint>(at);
                const auto offset = take<GLintptr>(at);
                glVertexArrayVertexBuffer(vertexArray, slot, buffer, offset, take<GLsizei>(at));
            }
            // Vertex and index buffers are attached by direct calls that name the vertex array,
            // without asking the cache, so they are issued on each run.
            glVertexArrayElementBuffer(vertexArray, indexBuffer);
            break;
        }
        case Op::kViewports: {
            const auto count = take<UINT>(at);
            for (UINT i = 0; i < count; ++i) {
                const auto x = take<GLfloat>(at);
                const auto y = take<GLfloat>(at);
                const auto width = take<GLfloat>(at);
                const auto height = take<GLfloat>(at);
                glViewportIndexedf(i, x, y, width, height);
                const auto nearest = take<FLOAT>(at);
                glDepthRangeIndexed(i, nearest, take<FLOAT>(at));
            }
            break;
        }
        case Op::kScissors: glScissorArrayv(0, 16, reinterpret_cast<const GLint*>(at)); break;
        // GL reads the bytes straight from the record and has copied them when the call returns,
        // so the words may move or be cleared afterwards.
        case Op::kUniformData: glNamedBufferSubData(at[0], 0, static_cast<GLsizeiptr>(at[1]), at + 2); break;
        case Op::kDrawArrays:
            glDrawArrays(at[0], static_cast<GLint>(at[1]), static_cast<GLsizei>(at[2]));
            break;
        case Op::kDrawElements: {
            const auto mode = take<GLenum>(at);
            const auto count = take<GLsizei>(at);
            const auto type = take<GLenum>(at);
            const auto baseVertex = take<GLint>(at);
            const auto offset = take<std::uintptr_t>(at);
            glDrawElementsBaseVertex(mode, count, type, reinterpret_cast<const void*>(offset), baseVertex);
            break;
        }
        case Op::kClearColor: {
            FLOAT rgba[4];
            // The four floats follow the framebuffer and the draw buffer, hence the offset of two
            // words; for a depth clear the value follows the framebuffer alone.
            std::memcpy(rgba, at + 2, sizeof rgba);
            gl::clearColor(cache, at[0], at[1], rgba);
            break;
        }
        case Op::kClearDepth: {
            GLfloat depth;
            std::memcpy(&depth, at + 1, sizeof depth);
            gl::clearDepth(cache, at[0], depth);
            break;
        }
        }
        at = next;
    }
    ran_ = words_.size();
}

// The sizes are compared first, so memcmp stays inside both records. Floats are compared by their
// bits, so 0.0 and -0.0 count as different. How far either record has run plays no part.
bool FrameRecord::sameAs(const FrameRecord& other) const {
    // memcmp is not given the null data of an empty record.
    return words_.size() == other.words_.size() &&
           (words_.empty() ||
            std::memcmp(words_.data(), other.words_.data(), words_.size() * sizeof(std::uint32_t)) == 0);
}

void FrameRecord::restart() {
    words_.clear();
    ran_ = 0;
    dropped_ = false;
}

// Pending words move to the front, which is why ran_ goes back to 0: with 100 words of which 60
// have run, 40 remain and all are pending. dropped_ keeps partlyRun true although ran_ no longer
// shows it.
void FrameRecord::dropRun() {
    words_.erase(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(ran_));
    ran_ = 0;
    dropped_ = true;
}

}  // namespace platform::gl
