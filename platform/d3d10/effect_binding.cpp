// The effect-to-device seam: each call goes to the device, which keeps the bindings and applies
// them through its state cache.
#include "platform/d3d10/effect_binding.h"

#include "platform/d3d10/device.h"
#include "platform/d3d10/shader_resource_view.h"

namespace platform::gl {

// ---------------------------------------------------------------------------------------------
// The device's side

void Device::setProgramPipeline(GLuint pipeline) {
    // With no current context the call is dropped whole, so bindings_ never names a pipeline that
    // was not also put in the frame record.
    if (!makeCurrent()) return;
    frame_.bindProgramPipeline(pipeline);
    bindings_.pipeline = pipeline;
}

void Device::setUniformBuffer(UINT binding, GLuint buffer) {
    // The check comes before anything indexes bindings_.uniformBuffers: a binding equal to
    // uniformBindings() is already one past the end and is reported, leaving both the record and
    // the remembered bindings as they were.
    if (binding >= uniformBindings()) {
        reportError("ID3D10Device", "uniform buffer binding %u does not exist", binding);
        return;
    }
    if (!makeCurrent()) return;
    frame_.bindUniformBuffer(binding, buffer);
    // This copy of the name is what forgetUniformBuffer searches later, so it has to change
    // together with the recorded binding.
    bindings_.uniformBuffers[binding] = buffer;
}

void Device::setShaderResource(UINT unit, ID3D10ShaderResourceView* view) {
    if (unit >= textureUnits()) {
        reportError("ID3D10Device", "texture unit %u does not exist", unit);
        return;
    }
    if (!makeCurrent()) return;
    // The cast is unchecked: a view that is not null must be one of this layer's own
    // ShaderResourceView objects.
    ShaderResourceView* resource = static_cast<ShaderResourceView*>(view);
    if (resource && boundForOutput(resource->texture())) {
        // The hazard rule: a texture bound for output is not read; the slot gets null.
        reportNote(readWhileBound_, "ID3D10Device",
                   "a texture bound as render target was to be read at unit %u; null is bound "
                   "there instead, as Direct3D 10 does (said once)",
                   unit);
        // Clearing the local pointer makes both steps below agree: texture 0 is recorded and the
        // slot remembers null. The refused view is not kept, so it has to be set again once its
        // texture is no longer an output.
        resource = nullptr;
    }
    frame_.bindTextureUnit(unit, resource ? resource->name() : 0);
    bindings_.shaderResources[unit].assign(resource);
}

void Device::setSampler(UINT unit, GLuint sampler) {
    if (unit >= textureUnits()) {
        reportError("ID3D10Device", "sampler unit %u does not exist", unit);
        return;
    }
    // Unlike buffers and views, the sampler's name is not copied to bindings_ here, which is why
    // forgetSampler has no remembered binding to clear.
    if (makeCurrent()) frame_.bindSampler(unit, sampler);
}

void Device::setBlendState(const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4], UINT sampleMask) {
    if (!makeCurrent()) return;
    // The two null cases are independent: a null desc with a given factor takes the default
    // description and that factor. The sample mask has no default and is passed on as it is.
    frame_.applyBlendState(desc ? *desc : defaultBlendDesc(), blendFactor ? blendFactor : kDefaultBlendFactor,
                           sampleMask);
}

void Device::setDepthStencilState(const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef) {
    if (makeCurrent()) frame_.applyDepthStencilState(desc ? *desc : defaultDepthStencilDesc(), stencilRef);
}

void Device::setRasterizerState(const D3D10_RASTERIZER_DESC* desc) {
    if (makeCurrent()) frame_.applyRasterizerState(desc ? *desc : defaultRasterizerDesc());
}

// Deleting a GL object: what is recorded runs first, the object is unbound everywhere, and the
// next frame is drawn in full (GL may hand the name out again).
void Device::forgetProgramPipeline(GLuint pipeline) {
    // This must come first, because recorded steps may still name the pipeline and have to run
    // while it exists. The gl:: below is needed too: inside a member function the plain name would
    // find this method and not the namespace's function that takes gl_.
    if (!prepareForChange()) return;
    gl::forgetProgramPipeline(gl_, pipeline);
    if (pipeline != 0 && bindings_.pipeline == pipeline) bindings_.pipeline = 0;
}

void Device::forgetUniformBuffer(GLuint buffer) {
    if (!prepareForChange()) return;
    gl::forgetUniformBuffer(gl_, buffer);
    // One buffer may sit at several binding points, so the loop does not stop at the first match:
    // with buffer 7 at points 0 and 3, both become 0.
    for (GLuint& bound : bindings_.uniformBuffers) {
        if (buffer != 0 && bound == buffer) bound = 0;
    }
}

void Device::forgetSampler(GLuint sampler) {
    if (prepareForChange()) gl::forgetSampler(gl_, sampler);
}

// ---------------------------------------------------------------------------------------------
// The effect's side

void setProgramPipeline(ID3D10Device* device, GLuint pipeline) {
    // In this and the wrappers below, a null device makes the call do nothing. The device itself
    // is reached through toDevice, so the effect's code needs only the public interface type.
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

void setDepthStencilState(ID3D10Device* device, const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef) {
    if (device) toDevice(device)->setDepthStencilState(desc, stencilRef);
}

void setRasterizerState(ID3D10Device* device, const D3D10_RASTERIZER_DESC* desc) {
    if (device) toDevice(device)->setRasterizerState(desc);
}

void uploadUniformBuffer(ID3D10Device* device, GLuint buffer, const void* bytes, GLsizeiptr size) {
    if (device) toDevice(device)->uploadUniformBuffer(buffer, bytes, size);
}

// A null device gives the same false as a context that cannot be made current, so the caller has
// one failure case to handle.
bool makeContextCurrent(ID3D10Device* device) { return device != nullptr && toDevice(device)->makeCurrent(); }

bool prepareForGlChange(ID3D10Device* device) {
    return device != nullptr && toDevice(device)->prepareForChange();
}

void forgetProgramPipeline(ID3D10Device* device, GLuint pipeline) {
    if (device) toDevice(device)->forgetProgramPipeline(pipeline);
}

void forgetUniformBuffer(ID3D10Device* device, GLuint buffer) {
    if (device) toDevice(device)->forgetUniformBuffer(buffer);
}

void forgetSampler(ID3D10Device* device, GLuint sampler) {
    if (device) toDevice(device)->forgetSampler(sampler);
}

}  // namespace platform::gl
