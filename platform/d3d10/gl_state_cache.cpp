/*
 * Filters redundant GL calls by comparing each requested binding or state with the record of what
 * was last applied. Bindings are compared by object name, and the three output states by their
 * Direct3D descriptions, each guarded by a flag that says whether its description can be relied
 * on. The record must be sized by initialise before any per-unit call, and it stays true only
 * while GL state changes go through these functions. Clears and blits are the exception: they
 * change masks or the scissor test directly and put them back from the record. storeState and
 * restoreState bracket a draw that needs bindings of its own.
 */
#include "platform/d3d10/gl_state_cache.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d10/gl_enums.h"

namespace platform::gl {
namespace {

void enable(GLenum capability, bool on) {
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// True when `slot` must change to `value` (and records it).
bool changes(GLuint& slot, GLuint value) {
    // The unknown marker is ~0u, which differs from the names callers pass, so the first bind
    // after an invalidate goes through. The record is updated here, before the GL call, so a
    // caller that gets true must make that call.
    if (slot == value) return false;
    slot = value;
    return true;
}

void colorMask(GLuint target, UINT8 mask) {
    // Bits 1, 2, 4 and 8 are red, green, blue and alpha: a mask of 5 writes red and blue only.
    glColorMaski(target, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

bool sameStencilOps(const D3D10_DEPTH_STENCILOP_DESC& a, const D3D10_DEPTH_STENCILOP_DESC& b) {
    return a.StencilFailOp == b.StencilFailOp && a.StencilDepthFailOp == b.StencilDepthFailOp &&
           a.StencilPassOp == b.StencilPassOp && a.StencilFunc == b.StencilFunc;
}

// Member by member: the description has padding bytes, whose values say nothing.
bool sameDepthStencil(const D3D10_DEPTH_STENCIL_DESC& a, const D3D10_DEPTH_STENCIL_DESC& b) {
    return a.DepthEnable == b.DepthEnable && a.DepthWriteMask == b.DepthWriteMask &&
           a.DepthFunc == b.DepthFunc && a.StencilEnable == b.StencilEnable &&
           a.StencilReadMask == b.StencilReadMask && a.StencilWriteMask == b.StencilWriteMask &&
           sameStencilOps(a.FrontFace, b.FrontFace) && sameStencilOps(a.BackFace, b.BackFace);
}

// Gives the value glDepthMask has after applyDepthStencilState; clearDepth relies on the same rule
// to know whether the mask is already open.
bool writesDepth(const D3D10_DEPTH_STENCIL_DESC& desc) {
    return desc.DepthEnable && desc.DepthWriteMask == D3D10_DEPTH_WRITE_MASK_ALL;
}

void applyStencilFace(GLenum face, const D3D10_DEPTH_STENCILOP_DESC& op, GLint ref, UINT readMask) {
    glStencilFuncSeparate(face, glCompare(op.StencilFunc), ref, readMask);
    glStencilOpSeparate(face, glStencilOp(op.StencilFailOp), glStencilOp(op.StencilDepthFailOp),
                        glStencilOp(op.StencilPassOp));
}

}  // namespace

void initialise(GlStateCache& cache, GLuint textureUnits, GLuint uniformBindings) {
    // resize fills new elements with 0, which would read as "nothing bound"; the invalidate below
    // turns them into unknown. Until this has run the vectors are empty and the per-unit functions
    // throw from at().
    cache.textures.resize(textureUnits);
    cache.samplers.resize(textureUnits);
    cache.uniformBuffers.resize(uniformBindings);
    invalidate(cache);
}

void invalidate(GlStateCache& cache) {
    cache.pipeline = cache.vertexArray = cache.framebuffer = GlStateCache::kUnknown;
    cache.primitiveRestart = -1;
    std::fill(cache.textures.begin(), cache.textures.end(), GlStateCache::kUnknown);
    std::fill(cache.samplers.begin(), cache.samplers.end(), GlStateCache::kUnknown);
    std::fill(cache.uniformBuffers.begin(), cache.uniformBuffers.end(), GlStateCache::kUnknown);
    // The descriptions keep their old contents, but with the flags down nothing compares against
    // them. The blend flag also covers the blend factor and sample mask, and the depth-stencil
    // flag covers the stencil reference.
    cache.blendKnown = cache.depthStencilKnown = cache.rasterizerKnown = false;
}

void bindProgramPipeline(GlStateCache& cache, GLuint pipeline) {
    if (changes(cache.pipeline, pipeline)) glBindProgramPipeline(pipeline);
}

void bindVertexArray(GlStateCache& cache, GLuint vertexArray) {
    if (changes(cache.vertexArray, vertexArray)) glBindVertexArray(vertexArray);
}

void bindFramebuffer(GlStateCache& cache, GLuint framebuffer) {
    if (changes(cache.framebuffer, framebuffer)) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void bindTextureUnit(GlStateCache& cache, GLuint unit, GLuint texture) {
    if (changes(cache.textures.at(unit), texture)) glBindTextureUnit(unit, texture);
}

void bindSampler(GlStateCache& cache, GLuint unit, GLuint sampler) {
    if (changes(cache.samplers.at(unit), sampler)) glBindSampler(unit, sampler);
}

void bindUniformBuffer(GlStateCache& cache, GLuint binding, GLuint buffer) {
    if (changes(cache.uniformBuffers.at(binding), buffer)) {
        // Attaches the whole buffer from offset 0, so the buffer's name alone is enough to tell
        // whether the binding has changed.
        glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
    }
}

void setPrimitiveRestart(GlStateCache& cache, bool on) {
    // The unknown value -1 equals neither 0 nor 1, so the first call goes through for either
    // setting.
    if (cache.primitiveRestart == (on ? 1 : 0)) return;
    // The fixed index is the all-ones value of the index type, 0xffff for 16-bit and 0xffffffff
    // for 32-bit indices, so it need not be set again when the index format changes.
    enable(GL_PRIMITIVE_RESTART_FIXED_INDEX, on);
    cache.primitiveRestart = on ? 1 : 0;
}

void applyBlendState(GlStateCache& cache, const D3D10_BLEND_DESC& desc, const FLOAT factor[4],
                     UINT sampleMask) {
    // With the record unknown, each group below is sent whatever it holds; otherwise only groups
    // that differ are sent. `old` refers to the record itself, so the record must not be
    // overwritten until the last comparison is done.
    bool force = !cache.blendKnown;
    const D3D10_BLEND_DESC& old = cache.blend;
    if (force || desc.AlphaToCoverageEnable != old.AlphaToCoverageEnable) {
        enable(GL_SAMPLE_ALPHA_TO_COVERAGE, desc.AlphaToCoverageEnable);
    }
    for (GLuint i = 0; i < D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT; ++i) {
        // Both flags are reduced to true or false first, since a BOOL may hold any nonzero value
        // for on.
        if (force || (desc.BlendEnable[i] != 0) != (old.BlendEnable[i] != 0)) {
            if (desc.BlendEnable[i]) {
                glEnablei(GL_BLEND, i);
            } else {
                glDisablei(GL_BLEND, i);
            }
        }
        if (force || desc.RenderTargetWriteMask[i] != old.RenderTargetWriteMask[i]) {
            colorMask(i, desc.RenderTargetWriteMask[i]);
        }
    }
    // One equation for every target in Direct3D 10.
    if (force || desc.SrcBlend != old.SrcBlend || desc.DestBlend != old.DestBlend ||
        desc.SrcBlendAlpha != old.SrcBlendAlpha || desc.DestBlendAlpha != old.DestBlendAlpha) {
        glBlendFuncSeparate(glBlendFactor(desc.SrcBlend), glBlendFactor(desc.DestBlend),
                            glBlendFactor(desc.SrcBlendAlpha), glBlendFactor(desc.DestBlendAlpha));
    }
    if (force || desc.BlendOp != old.BlendOp || desc.BlendOpAlpha != old.BlendOpAlpha) {
        glBlendEquationSeparate(glBlendOp(desc.BlendOp), glBlendOp(desc.BlendOpAlpha));
    }
    if (force || !std::equal(factor, factor + 4, cache.blendFactor)) {
        glBlendColor(factor[0], factor[1], factor[2], factor[3]);
        std::copy(factor, factor + 4, cache.blendFactor);
    }
    if (force || sampleMask != cache.sampleMask) {
        // The default mask covers every sample, so the test is switched off for it; any other
        // value, 0 included, switches it on.
        enable(GL_SAMPLE_MASK, sampleMask != D3D10_DEFAULT_SAMPLE_MASK);
        glSampleMaski(0, sampleMask);
        cache.sampleMask = sampleMask;
    }
    cache.blend = desc;
    cache.blendKnown = true;
}

void applyDepthStencilState(GlStateCache& cache, const D3D10_DEPTH_STENCIL_DESC& desc, UINT stencilRef) {
    // The state goes out whole or not at all, unlike the blend state. The reference takes part in
    // the test because GL sets it in the same call as the stencil function and read mask.
    if (cache.depthStencilKnown && stencilRef == cache.stencilRef &&
        sameDepthStencil(desc, cache.depthStencil)) {
        return;
    }
    // With the depth test off, Direct3D writes no depth either; so does GL.
    enable(GL_DEPTH_TEST, desc.DepthEnable);
    glDepthMask(writesDepth(desc));
    glDepthFunc(glCompare(desc.DepthFunc));
    enable(GL_STENCIL_TEST, desc.StencilEnable);
    // Stencil values have 8 bits, so only the low byte counts: 0x1ff becomes 0xff. The record
    // keeps the full value for the comparison above.
    GLint ref = static_cast<GLint>(stencilRef & 0xff);
    applyStencilFace(GL_FRONT, desc.FrontFace, ref, desc.StencilReadMask);
    applyStencilFace(GL_BACK, desc.BackFace, ref, desc.StencilReadMask);
    glStencilMaskSeparate(GL_FRONT_AND_BACK, desc.StencilWriteMask);
    cache.depthStencil = desc;
    cache.stencilRef = stencilRef;
    cache.depthStencilKnown = true;
}

void applyRasterizerState(GlStateCache& cache, const D3D10_RASTERIZER_DESC& desc) {
    // A byte comparison works here because every member is four bytes wide, which leaves no
    // padding. Two equal values with different bits, such as 0.0 and -0.0, cost only a repeated
    // apply.
    if (cache.rasterizerKnown && std::memcmp(&desc, &cache.rasterizer, sizeof desc) == 0) return;
    glPolygonMode(GL_FRONT_AND_BACK, desc.FillMode == D3D10_FILL_WIREFRAME ? GL_LINE : GL_FILL);
    enable(GL_CULL_FACE, desc.CullMode != D3D10_CULL_NONE);
    // With culling off this still sets GL_BACK, which has no effect until GL_CULL_FACE is enabled.
    glCullFace(desc.CullMode == D3D10_CULL_FRONT ? GL_FRONT : GL_BACK);
    // Direct3D judges the winding as seen on the screen. GL's facing rule takes the clip
    // origin into account (the polygon area is negated for GL_UPPER_LEFT), so a triangle
    // clockwise on the screen is clockwise to GL too (the culling tests pin this down).
    glFrontFace(desc.FrontCounterClockwise ? GL_CCW : GL_CW);
    bool bias = desc.DepthBias != 0 || desc.SlopeScaledDepthBias != 0.0f;
    // GL has a separate switch for each polygon mode, so all three follow the bias and it holds in
    // wireframe as well as in solid fill.
    enable(GL_POLYGON_OFFSET_FILL, bias);
    enable(GL_POLYGON_OFFSET_LINE, bias);
    enable(GL_POLYGON_OFFSET_POINT, bias);
    if (bias) {
        // A clamp of 0 means no clamp, so the plain call is enough for it. Both calls take the
        // slope factor first and the constant bias second.
        if (desc.DepthBiasClamp != 0.0f && epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp")) {
            glPolygonOffsetClamp(desc.SlopeScaledDepthBias, static_cast<GLfloat>(desc.DepthBias),
                                 desc.DepthBiasClamp);
        } else {
            glPolygonOffset(desc.SlopeScaledDepthBias, static_cast<GLfloat>(desc.DepthBias));
        }
    }
    // The sense is inverted: depth clamping in GL turns off clipping at the near and far planes,
    // so it is on exactly when Direct3D's depth clip is off.
    enable(GL_DEPTH_CLAMP, !desc.DepthClipEnable);
    enable(GL_SCISSOR_TEST, desc.ScissorEnable);
    enable(GL_MULTISAMPLE, desc.MultisampleEnable);
    enable(GL_LINE_SMOOTH, desc.AntialiasedLineEnable);
    cache.rasterizer = desc;
    cache.rasterizerKnown = true;
}

// Covers one texture unit only. The framebuffer, primitive restart, uniform buffers and other
// units are not in the snapshot, so a draw made before the restore must leave them alone or set
// them back itself.
GlStoredState storeState(const GlStateCache& cache, GLuint textureUnit) {
    GlStoredState stored;
    stored.unit = textureUnit;
    stored.pipeline = cache.pipeline;
    stored.vertexArray = cache.vertexArray;
    stored.texture = cache.textures.at(textureUnit);
    stored.sampler = cache.samplers.at(textureUnit);
    stored.states = cache;  // the output states alone
    return stored;
}

namespace {

// A known binding is bound again; an unknown one leaves the record unknown.
template <class Bind>
void rebind(GLuint stored, GLuint& record, Bind bind) {
    if (stored == GlStateCache::kUnknown) {
        record = GlStateCache::kUnknown;
    } else {
        bind(stored);
    }
}

}  // namespace

void restoreState(GlStateCache& cache, const GlStoredState& stored) {
    // Going through the apply function compares the stored state with what the draw in between
    // left, so only differences reach GL. If the state was unknown at the store, the flag is
    // dropped even if that draw has set it since.
    if (stored.states.blendKnown) {
        applyBlendState(cache, stored.states.blend, stored.states.blendFactor, stored.states.sampleMask);
    } else {
        cache.blendKnown = false;
    }
    if (stored.states.depthStencilKnown) {
        applyDepthStencilState(cache, stored.states.depthStencil, stored.states.stencilRef);
    } else {
        cache.depthStencilKnown = false;
    }
    if (stored.states.rasterizerKnown) {
        applyRasterizerState(cache, stored.states.rasterizer);
    } else {
        cache.rasterizerKnown = false;
    }
    GLuint unit = stored.unit;
    // The bind functions do the comparison and update the record, so rebind writes the record
    // itself only in the unknown case.
    rebind(stored.sampler, cache.samplers.at(unit), [&](GLuint s) { bindSampler(cache, unit, s); });
    rebind(stored.texture, cache.textures.at(unit), [&](GLuint t) { bindTextureUnit(cache, unit, t); });
    rebind(stored.vertexArray, cache.vertexArray, [&](GLuint v) { bindVertexArray(cache, v); });
    rebind(stored.pipeline, cache.pipeline, [&](GLuint p) { bindProgramPipeline(cache, p); });
}

void forgetProgramPipeline(GlStateCache& cache, GLuint pipeline) {
    // If the record is unknown nothing is unbound, but the next bind makes its GL call anyway, so
    // a reused name cannot be skipped.
    if (pipeline != 0 && cache.pipeline == pipeline) bindProgramPipeline(cache, 0);
}

void forgetSampler(GlStateCache& cache, GLuint sampler) {
    // One sampler may sit on several units, so the loop does not stop at the first match.
    for (GLuint unit = 0; unit < cache.samplers.size(); ++unit) {
        if (sampler != 0 && cache.samplers[unit] == sampler) bindSampler(cache, unit, 0);
    }
}

void forgetUniformBuffer(GlStateCache& cache, GLuint buffer) {
    for (GLuint binding = 0; binding < cache.uniformBuffers.size(); ++binding) {
        if (buffer != 0 && cache.uniformBuffers[binding] == buffer) {
            bindUniformBuffer(cache, binding, 0);
        }
    }
}

namespace {

// Runs `write` with the scissor test off, if the applied rasterizer state has it on.
template <class Write>
void withoutScissor(const GlStateCache& cache, Write write) {
    // Not known: GL's value stays off, and the record stays unknown.
    bool known = cache.rasterizerKnown;
    // GL's scissor test limits clears and blits as well as draws. When the state is unknown it is
    // switched off as a precaution and stays off until applyRasterizerState sends the full state.
    if (!known || cache.rasterizer.ScissorEnable) glDisable(GL_SCISSOR_TEST);
    write();
    if (known && cache.rasterizer.ScissorEnable) glEnable(GL_SCISSOR_TEST);
}

}  // namespace

void clearColor(GlStateCache& cache, GLuint framebuffer, GLuint drawBuffer, const FLOAT rgba[4]) {
    bool known = cache.blendKnown;
    UINT8 mask = cache.blend.RenderTargetWriteMask[drawBuffer];
    // The mask read above means something only when the blend state is known; an unknown state is
    // treated as masked.
    bool lift = !known || mask != D3D10_COLOR_WRITE_ENABLE_ALL;
    if (lift) glColorMaski(drawBuffer, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    withoutScissor(cache, [&] {
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, static_cast<GLint>(drawBuffer), rgba);
    });
    // The record was never changed, so restoring GL's mask makes the two agree again. With an
    // unknown state the mask stays open, and the next applyBlendState sends all masks.
    if (lift && known) colorMask(drawBuffer, mask);
}

void clearDepth(GlStateCache& cache, GLuint framebuffer, GLfloat depth) {
    bool known = cache.depthStencilKnown;
    bool lift = !known || !writesDepth(cache.depthStencil);
    if (lift) glDepthMask(GL_TRUE);
    withoutScissor(cache, [&] { glClearNamedFramebufferfv(framebuffer, GL_DEPTH, 0, &depth); });
    // Lifting the mask of a known state means that state does not write depth, so GL_FALSE is the
    // value to put back.
    if (lift && known) glDepthMask(GL_FALSE);
}

void blitWholeFramebuffer(GlStateCache& cache, GLuint from, GLint fromWidth, GLint fromHeight, GLuint to,
                          GLint toX0, GLint toY0, GLint toX1, GLint toY1, GLenum filter) {
    // A blit ignores the colour write masks, so the scissor test is all that needs lifting.
    withoutScissor(cache, [&] {
        glBlitNamedFramebuffer(from, to, 0, 0, fromWidth, fromHeight, toX0, toY0, toX1, toY1,
                               GL_COLOR_BUFFER_BIT, filter);
    });
}

}  // namespace platform::gl
