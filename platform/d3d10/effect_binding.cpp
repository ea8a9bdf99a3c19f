// The effect-to-device seam: each call goes to the device, which keeps the bindings and applies
// them through its state cache.
#include "platform/d3d10/effect_binding.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/resources.h"

namespace platform::gl {

// ---------------------------------------------------------------------------------------------
// The device's side

void Device::setProgramPipeline(GLuint pipeline) {
    // Without a current context the call is dropped, so neither GL nor the cached record changes.
    if (makeCurrent()) bindProgramPipeline(gl_, pipeline);
}

void Device::setUniformBuffer(UINT binding, GLuint buffer) {
    // Valid binding points run from 0 to the cache's size minus one: with 36 points, 35 passes and
    // 36 is reported and dropped.
    if (binding >= uniformBindings()) {
        reportError("ID3D10Device", "uniform buffer binding %u does not exist", binding);
        return;
    }
    if (makeCurrent()) bindUniformBuffer(gl_, binding, buffer);
}

void Device::setShaderResource(UINT unit, ID3D10ShaderResourceView* view) {
    // textureUnits() is at most Direct3D's slot count, so this one check also keeps the index into
    // bindings_.shaderResources in range.
    if (unit >= textureUnits()) {
        reportError("ID3D10Device", "texture unit %u does not exist", unit);
        return;
    }
    // Leaving here, before anything is recorded, keeps the held reference in step with what GL has
    // bound.
    if (!makeCurrent()) return;
    ShaderResourceView* resource = static_cast<ShaderResourceView*>(view);
    // A null view skips the hazard test and goes on to unbind the unit.
    if (resource && boundForOutput(resource->texture())) {
        // The hazard rule: a texture bound for output is not read; the slot gets null.
        reportNote(readWhileBound_, "ID3D10Device",
                   "a texture bound as render target was to be read at unit %u; null is bound "
                   "there instead, as Direct3D 10 does (said once)",
                   unit);
        resource = nullptr;
    }
    // GL is pointed at the new name, or 0, before the slot lets go of its old view. That reference
    // may be the last one, and the unit should no longer use the view's texture when it goes.
    bindTextureUnit(gl_, unit, resource ? resource->name() : 0);
    bindings_.shaderResources[unit].assign(resource);
}

void Device::setSampler(UINT unit, GLuint sampler) {
    if (unit >= textureUnits()) {
        reportError("ID3D10Device", "sampler unit %u does not exist", unit);
        return;
    }
    // Unlike a view, a sampler is a bare GL name with no reference held, so its owner must call
    // forgetSampler before deleting it.
    if (makeCurrent()) bindSampler(gl_, unit, sampler);
}

void Device::setBlendState(const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4], UINT sampleMask) {
    if (!makeCurrent()) return;
    // The two null cases are independent: a null description can come with a caller's blend
    // factor, and the reverse. The sample mask is passed on as given even when the default state
    // is used.
    applyBlendState(gl_, desc ? *desc : defaultBlendDesc(), blendFactor ? blendFactor : kDefaultBlendFactor,
                    sampleMask);
}

void Device::setDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef) {
    // The stencil reference is not part of the description, so the caller's value applies to the
    // default state too.
    if (makeCurrent()) applyDepthStencilState(gl_, desc ? *desc : defaultDepthStencilDesc(), stencilRef);
}

void Device::setRasterizerState(const D3D10_RASTERIZER_DESC* desc) {
    if (makeCurrent()) applyRasterizerState(gl_, desc ? *desc : defaultRasterizerDesc());
}

// ---------------------------------------------------------------------------------------------
// The effect's side

void setProgramPipeline(ID3D10Device* device, GLuint pipeline) {
    // A null device makes this and the other forwarding setters below do nothing.
    if (device) toDevice(device)->setProgramPipeline(pipeline);
}

void setUniformBuffer(ID3D10Device* device, UINT binding, GLuint buffer) {
    if (device) toDevice(device)->setUniformBuffer(binding, buffer);
}

void setShaderResource(ID3D10Device* device, UINT unit, ID3D10ShaderResourceView* view) {
    if (device) toDevice(device)->setShaderResource(unit, view);
}

void setSampler(ID3D10Device* device, UINT unit, GLuint sampler) {
    if (device) toDevice(device)->setSampler(unit, sampler);
}

void setBlendState(ID3D10Device* device, const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4],
                   UINT sampleMask) {
    if (device) toDevice(device)->setBlendState(desc, blendFactor, sampleMask);
}

void setDepthStencilState(ID3D10Device* device, const D3D10_DEPTH_STENCIL_DESC* desc,
                          UINT stencilRef) {
    if (device) toDevice(device)->setDepthStencilState(desc, stencilRef);
}

void setRasterizerState(ID3D10Device* device, const D3D10_RASTERIZER_DESC* desc) {
    if (device) toDevice(device)->setRasterizerState(desc);
}

bool makeContextCurrent(ID3D10Device* device) {
    // The null test comes first, so the forget functions below can rely on this one result before
    // they call toDevice.
    return device != nullptr && toDevice(device)->makeCurrent();
}

void forgetProgramPipeline(ID3D10Device* device, GLuint pipeline) {
    // The GlStateCache argument selects the cache's overload, so this does not call itself. The
    // context must be current first because replacing a bound pipeline with 0 is a GL call.
    if (makeContextCurrent(device)) gl::forgetProgramPipeline(toDevice(device)->glState(), pipeline);
}

void forgetUniformBuffer(ID3D10Device* device, GLuint buffer) {
    if (makeContextCurrent(device)) gl::forgetUniformBuffer(toDevice(device)->glState(), buffer);
}

void forgetSampler(ID3D10Device* device, GLuint sampler) {
    if (makeContextCurrent(device)) gl::forgetSampler(toDevice(device)->glState(), sampler);
}

}  // namespace platform::gl
