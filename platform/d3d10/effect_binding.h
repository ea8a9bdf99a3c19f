// Inside the layer: the effect framework's one door to the device. A pass hands its pipeline
// to the device when it is applied, and an effect tells the device before it deletes its GL
// objects. The device owns every binding (so ClearState, the render-target/shader-resource
// hazard rules and the record of what GL has bound live in one place); the effect owns the GL
// objects it passes, and makes no binding or drawing call of its own: the device records the
// frame's work and runs it later (frame_record.h). All calls happen on the device's thread with
// its GL context current.
#pragma once

#include <d3d10.h>
#include <epoxy/gl.h>

#include "platform/d3d10/default_states.h"  // what a null state stands for
#include "platform/d3d10/input_signature.h"

namespace platform::gl {

// A GL program pipeline object with the pass's separable vertex and fragment programs; 0 unbinds.
void setProgramPipeline(ID3D10Device* device, GLuint pipeline);
// A uniform buffer at a GL uniform-buffer binding point; 0 unbinds.
void setUniformBuffer(ID3D10Device* device, UINT binding, GLuint buffer);
// A shader-resource view at a GL texture unit (null unbinds). A view whose texture is bound
// as a render target at this moment is not bound for reading (as Direct3D 10 does).
void setShaderResource(ID3D10Device* device, UINT unit, ID3D10ShaderResourceView* view);
// A GL sampler object at a texture unit; 0 unbinds.
void setSampler(ID3D10Device* device, UINT unit, GLuint sampler);
// Output-merger and rasterizer state; null means the Direct3D 10 default state.
void setBlendState(ID3D10Device* device, const D3D10_BLEND_DESC* desc, const FLOAT blendFactor[4],
                   UINT sampleMask);
void setDepthStencilState(ID3D10Device* device, const D3D10_DEPTH_STENCIL_DESC* desc, UINT stencilRef);
void setRasterizerState(ID3D10Device* device, const D3D10_RASTERIZER_DESC* desc);

// The whole contents of a uniform buffer (`size` bytes, copied at once), uploaded in order with
// the device's other work.
void uploadUniformBuffer(ID3D10Device* device, GLuint buffer, const void* bytes, GLsizeiptr size);

// Makes the device's GL context current, for the effect's own GL work (making its objects; after
// the window is gone the device uses a hidden window of its own). False when no GL call can be
// made; the effect then skips its GL calls.
bool makeContextCurrent(ID3D10Device* device);
// The same before the effect deletes GL objects or changes their contents outside a pass: the
// device first carries out the work it has recorded, which may name them.
bool prepareForGlChange(ID3D10Device* device);

// The effect is about to delete these GL objects: wherever the device has one bound, it binds 0
// instead, so that a name GL hands out again is never taken for one still bound.
void forgetProgramPipeline(ID3D10Device* device, GLuint pipeline);
void forgetUniformBuffer(ID3D10Device* device, GLuint buffer);
void forgetSampler(ID3D10Device* device, GLuint sampler);

}  // namespace platform::gl
