// What the device last applied to its GL context: one record, and the only code that binds
// or sets that state. Every function compares with the record before it makes a GL call, so an
// unchanged binding or state costs nothing; `invalidate` forgets the record, and the next call
// of each function then makes its GL calls whatever they were before.
//
// The record covers the bindings Direct3D state turns into (program pipeline, vertex array,
// draw framebuffer, texture units, samplers, uniform buffers, primitive restart) and the
// output-merger and rasterizer states, kept as the Direct3D descriptions they came from.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include <vector>

namespace platform::gl {

// The output-merger and rasterizer states as last applied, each with whether it is known.
struct GlOutputStates {
    bool blendKnown = false;
    D3D10_BLEND_DESC blend{};
    FLOAT blendFactor[4] = {};
    UINT sampleMask = 0;
    bool depthStencilKnown = false;
    D3D10_DEPTH_STENCIL_DESC depthStencil{};
    UINT stencilRef = 0;
    bool rasterizerKnown = false;
    D3D10_RASTERIZER_DESC rasterizer{};
};

struct GlStateCache : GlOutputStates {
    // A binding whose GL value is not known.
    static constexpr GLuint kUnknown = ~0u;

    GLuint pipeline = kUnknown;
    GLuint vertexArray = kUnknown;
    GLuint framebuffer = kUnknown;
    int primitiveRestart = -1;           // 0 off, 1 on, -1 unknown
    std::vector<GLuint> textures;        // per texture unit
    std::vector<GLuint> samplers;        // per texture unit
    std::vector<GLuint> uniformBuffers;  // per uniform-buffer binding point
};

// Sizes the record for the context's units and binding points, and forgets it.
void initialise(GlStateCache& cache, GLuint textureUnits, GLuint uniformBindings);
void invalidate(GlStateCache& cache);

void bindProgramPipeline(GlStateCache& cache, GLuint pipeline);
void bindVertexArray(GlStateCache& cache, GLuint vertexArray);
void bindFramebuffer(GlStateCache& cache, GLuint framebuffer);  // read and draw
void bindTextureUnit(GlStateCache& cache, GLuint unit, GLuint texture);
void bindSampler(GlStateCache& cache, GLuint unit, GLuint sampler);
void bindUniformBuffer(GlStateCache& cache, GLuint binding, GLuint buffer);
void setPrimitiveRestart(GlStateCache& cache, bool on);

void applyBlendState(GlStateCache& cache, const D3D10_BLEND_DESC& desc, const FLOAT factor[4],
                     UINT sampleMask);
void applyDepthStencilState(GlStateCache& cache, const D3D10_DEPTH_STENCIL_DESC& desc, UINT stencilRef);
void applyRasterizerState(GlStateCache& cache, const D3D10_RASTERIZER_DESC& desc);

// What the record holds for the program pipeline, the vertex array, one texture unit's texture
// and sampler, and the three states: taken before code of the layer's own draws with bindings
// and states of its own (Present's copy), and put back after it, so that the record and GL
// agree with what the program last applied. A binding or state the record did not know is
// not known after the restore either: the next call that needs it applies it again.
struct GlStoredState {
    GLuint unit = 0;
    GLuint pipeline = GlStateCache::kUnknown;
    GLuint vertexArray = GlStateCache::kUnknown;
    GLuint texture = GlStateCache::kUnknown;
    GLuint sampler = GlStateCache::kUnknown;
    GlOutputStates states;
};

GlStoredState storeState(const GlStateCache& cache, GLuint textureUnit);
// Makes the GL calls that bring back what `stored` holds (none for what did not change).
void restoreState(GlStateCache& cache, const GlStoredState& stored);

// A GL object is about to be deleted: wherever it is bound, 0 is bound instead, so that a name
// GL hands out again is never taken for one already bound.
void forgetProgramPipeline(GlStateCache& cache, GLuint pipeline);
void forgetSampler(GlStateCache& cache, GLuint sampler);
void forgetUniformBuffer(GlStateCache& cache, GLuint buffer);

// Direct3D's clears and Present's copy write every pixel of the target, whatever the applied
// write masks and scissor test say; these lift them for the one call and put them back.
// clearColor clears the framebuffer's draw buffer `drawBuffer` (render-target slot).
void clearColor(GlStateCache& cache, GLuint framebuffer, GLuint drawBuffer, const FLOAT rgba[4]);
void clearDepth(GlStateCache& cache, GLuint framebuffer, GLfloat depth);
void blitWholeFramebuffer(GlStateCache& cache, GLuint from, GLint fromWidth, GLint fromHeight, GLuint to,
                          GLint toX0, GLint toY0, GLint toX1, GLint toY1, GLenum filter);

}  // namespace platform::gl
