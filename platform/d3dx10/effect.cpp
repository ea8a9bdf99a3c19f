// The effect's techniques and passes: Apply hands the pass's pipeline, buffers, textures and
// states to the device through the effect seam; teardown tells the device before the GL
// objects go.
#include "platform/d3dx10/effect.h"

#include "platform/common/report.h"
#include "platform/d3d10/effect_binding.h"

namespace platform::fx {

// One shared pass whose effect is null, so IsValid is false and GetDesc and Apply return E_FAIL.
// Lookups return it instead of a null pointer, which lets a caller chain calls without a check.
Pass& invalidPass() {
    static Pass p;
    return p;
}
// Its effect is null too, so both pass lookups on it lead to invalidPass().
Technique& invalidTechnique() {
    static Technique t;
    return t;
}

// ---- passes ----------------------------------------------------------------------------------------

HRESULT Pass::GetDesc(D3D10_PASS_DESC* pDesc) {
    if (!effect || !pDesc) return E_FAIL;
    *pDesc = D3D10_PASS_DESC{};
    // The name and signature pointers lead into this pass and are valid only as long as the effect
    // lives.
    pDesc->Name = decl.name.c_str();
    pDesc->pIAInputSignature = signature.data();
    pDesc->IAInputSignatureSize = signature.size();
    pDesc->StencilRef = decl.stencilRef;
    pDesc->SampleMask = decl.sampleMask;
    for (int i = 0; i < 4; ++i) pDesc->BlendFactor[i] = decl.blendFactor[i];
    return S_OK;
}

HRESULT Pass::Apply(UINT Flags) {
    if (!effect) return E_FAIL;
    if (Flags != 0) {
        reportError("ID3D10EffectPass::Apply", "Flags must be 0");
        return E_INVALIDARG;
    }
    ID3D10Device* device = effect->device();
    // The buffer upload below calls GL directly, so the device's context has to be current first.
    if (!gl::makeContextCurrent(device)) return E_FAIL;
    gl::setProgramPipeline(device, pipeline);
    for (int index : cbuffers) {
        ConstantBuffer& cb = effect->cbuffer(index);
        // The flag belongs to the buffer, not the pass: once one pass has uploaded the image,
        // other passes only bind it until the image is marked dirty again.
        if (cb.dirty) {
            // The image can be longer than glSize, because variables no shader reads are kept
            // behind that point; only the shaders' part is sent.
            glNamedBufferSubData(cb.buffer, 0, cb.glSize, cb.image.data());
            cb.dirty = false;
        }
        gl::setUniformBuffer(device, cb.binding, cb.buffer);
    }
    for (const PassTexture& t : textures) {
        // The view is looked up at each Apply, so a texture set on the variable afterwards reaches
        // the device only with the next Apply.
        gl::setShaderResource(device, t.unit, effect->variable(t.texture).view.get());
        gl::setSampler(device, t.unit, t.sampler >= 0 ? effect->sampler(t.sampler) : 0);
    }
    const ParsedEffect& parsed = effect->build().parsed;
    // Without `set` the device keeps the state it has. With `set` and index -1 a null description
    // asks for the default state. The same holds for the two states below.
    if (decl.blend.set) {
        gl::setBlendState(device, blend >= 0 ? &parsed.blends[static_cast<size_t>(blend)].desc : nullptr,
                          decl.blendFactor, decl.sampleMask);
    }
    if (decl.depthStencil.set) {
        gl::setDepthStencilState(
            device, depthStencil >= 0 ? &parsed.depthStencils[static_cast<size_t>(depthStencil)].desc : nullptr,
            decl.stencilRef);
    }
    if (decl.rasterizer.set) {
        gl::setRasterizerState(
            device, rasterizer >= 0 ? &parsed.rasterizers[static_cast<size_t>(rasterizer)].desc : nullptr);
    }
    return S_OK;
}

ID3D10EffectPass* Technique::GetPassByIndex(UINT Index) {
    if (!effect || Index >= passes.size()) return &invalidPass();
    return passes[Index].get();
}
// Exact, case-sensitive comparison; the first of several passes with the same name wins.
ID3D10EffectPass* Technique::GetPassByName(LPCSTR Name) {
    if (effect && Name) {
        for (auto& p : passes) {
            if (p->decl.name == Name) return p.get();
        }
    }
    return &invalidPass();
}

// ---- teardown --------------------------------------------------------------------------------------

Effect::~Effect() {
    // Done before the context check, so the views are released even when the GL part is skipped.
    for (auto& v : variables_) v->view.reset();
    // No GL context any more: the GL objects went with it.
    if (!gl::makeContextCurrent(device_.get())) return;
    forgetBindings();
    deleteGlObjects();
}

// Nothing of ours stays bound on the device: it is told before the GL names are deleted (and
// may be handed out again).
void Effect::forgetBindings() {
    for (auto& t : techniques_) {
        for (auto& p : t->passes) gl::forgetProgramPipeline(device_.get(), p->pipeline);
    }
    for (ConstantBuffer& cb : cbuffers_) gl::forgetUniformBuffer(device_.get(), cb.buffer);
    for (GLuint sampler : samplers_) gl::forgetSampler(device_.get(), sampler);
}

// Needs the current context the destructor has checked. After a failed createPrograms only
// programs_ is filled and the other loops find nothing. Zero names belong to programs GL could not
// create and to buffers no shader reads.
void Effect::deleteGlObjects() {
    for (auto& t : techniques_) {
        for (auto& p : t->passes) {
            if (p->pipeline != 0) glDeleteProgramPipelines(1, &p->pipeline);
        }
    }
    for (GLuint program : programs_) {
        if (program != 0) glDeleteProgram(program);
    }
    for (GLuint sampler : samplers_) glDeleteSamplers(1, &sampler);
    for (ConstantBuffer& cb : cbuffers_) {
        if (cb.buffer != 0) glDeleteBuffers(1, &cb.buffer);
    }
}

}  // namespace platform::fx
