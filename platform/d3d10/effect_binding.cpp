// The effect-to-device seam: each call goes to the device, which keeps the bindings.
#include "platform/d3d10/effect_binding.h"

#include "platform/d3d10/device.h"

namespace platform::gl {

void setProgramPipeline(ID3D10Device* device, GLuint pipeline) {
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
    return device != nullptr && toDevice(device)->makeCurrent();
}

}  // namespace platform::gl
