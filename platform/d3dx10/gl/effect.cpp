// Applying a pass of the GL effect: its pipeline, buffers, textures and states go to the device
// through the effect seam; teardown tells the device before the GL objects go.
#include "platform/d3dx10/gl/effect.h"

#include "platform/common/report.h"
#include "platform/d3d10/effect_binding.h"

namespace platform::fx {

HRESULT Effect::applyPass(Pass& pass) {
    ID3D10Device* device = this->device();
    if (!gl::makeContextCurrent(device)) return E_FAIL;
    const GlPass& gp = glPasses_[pass.index];
    gl::setProgramPipeline(device, gp.pipeline);
    for (int index : gp.cbuffers) {
        ConstantBuffer& cb = cbuffer(index);
        GLuint buffer = buffers_[static_cast<size_t>(index)];
        if (cb.dirty) {
            gl::uploadUniformBuffer(device, buffer, cb.image.data(), cb.size);
            cb.dirty = false;
        }
        gl::setUniformBuffer(device, cb.binding, buffer);
    }
    for (const PassTexture& t : gp.textures) {
        gl::setShaderResource(device, t.unit, variable(t.texture).view.get());
        gl::setSampler(device, t.unit, t.sampler >= 0 ? samplers_[static_cast<size_t>(t.sampler)] : 0);
    }
    const ParsedEffect& parsed = build_.parsed;
    const PassDecl& decl = pass.decl;
    if (decl.blend.set) {
        gl::setBlendState(device,
                          pass.blend >= 0 ? &parsed.blends[static_cast<size_t>(pass.blend)].desc : nullptr,
                          decl.blendFactor, decl.sampleMask);
    }
    if (decl.depthStencil.set) {
        gl::setDepthStencilState(device,
                                 pass.depthStencil >= 0
                                     ? &parsed.depthStencils[static_cast<size_t>(pass.depthStencil)].desc
                                     : nullptr,
                                 decl.stencilRef);
    }
    if (decl.rasterizer.set) {
        gl::setRasterizerState(device, pass.rasterizer >= 0
                                           ? &parsed.rasterizers[static_cast<size_t>(pass.rasterizer)].desc
                                           : nullptr);
    }
    return S_OK;
}

// ---- teardown --------------------------------------------------------------------------------------

Effect::~Effect() {
    releaseViews();
    // No GL context any more: the GL objects went with it.
    if (!gl::prepareForGlChange(device_.get())) return;
    forgetBindings();
    deleteGlObjects();
}

// Nothing of ours stays bound on the device: it is told before the GL names are deleted (and
// may be handed out again).
void Effect::forgetBindings() {
    for (const GlPass& p : glPasses_) gl::forgetProgramPipeline(device_.get(), p.pipeline);
    for (GLuint buffer : buffers_) gl::forgetUniformBuffer(device_.get(), buffer);
    for (GLuint sampler : samplers_) gl::forgetSampler(device_.get(), sampler);
}

void Effect::deleteGlObjects() {
    for (GlPass& p : glPasses_) {
        if (p.pipeline != 0) glDeleteProgramPipelines(1, &p.pipeline);
    }
    for (GLuint program : programs_) {
        if (program != 0) glDeleteProgram(program);
    }
    for (GLuint sampler : samplers_) glDeleteSamplers(1, &sampler);
    for (GLuint& buffer : buffers_) {
        if (buffer != 0) glDeleteBuffers(1, &buffer);
    }
}

}  // namespace platform::fx
