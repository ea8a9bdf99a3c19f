// The ID3D10Effect object of the layer on its GL device: the shared techniques, passes and
// variables (core/effect.h) over GL programs, pipelines, uniform buffers and samplers made from
// a compiled EffectBuild (effect_build.cpp), applied in effect.cpp. Every binding goes to the
// device through the effect seam (platform/d3d10/effect_binding.h), teardown included.
#pragma once

#include <d3d10.h>
#include <d3d10effect.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx10/core/effect.h"
#include "platform/d3dx10/gl/compiler.h"

namespace platform::fx {

struct PassTexture {
    UINT unit = 0;
    int texture = -1;  // index into the effect's variables
    int sampler = -1;  // index into the effect's samplers, -1 for none
};

// What a pass binds on the GL device.
struct GlPass {
    GLuint pipeline = 0;
    std::vector<int> cbuffers;  // indices of the buffers its shaders read
    std::vector<PassTexture> textures;
};

class Effect : public EffectCore {
public:
    Effect(ID3D10Device* device, EffectBuild&& build) : EffectCore(device), build_(std::move(build)) {}
    ~Effect() override;

    // Makes the GL objects (effect_build.cpp); false with diagnostics when a program does not
    // link.
    bool initialize(std::vector<Diagnostic>& diagnostics);

    HRESULT applyPass(Pass& pass) override;

    const EffectBuild& build() const { return build_; }

private:
    EffectBuild build_;
    std::vector<GLuint> programs_;  // one per compiled shader
    std::vector<GLuint> samplers_;  // one per SamplerState
    std::vector<GLuint> buffers_;   // one per constant buffer, 0 where no shader reads it
    std::vector<GlPass> glPasses_;  // by pass index

    // effect_build.cpp
    bool createPrograms(std::vector<Diagnostic>& diagnostics);
    void uploadConstantBuffers();
    void createSamplers();
    std::vector<const CompiledShader*> createPipeline(GlPass& pass, const EffectBuild::PassShaders& shaders);
    void collectPassResources(GlPass& pass, const std::vector<const CompiledShader*>& stages);
    void createGlPasses();
    // effect.cpp
    void forgetBindings();
    void deleteGlObjects();
};

// Creates the GL programs, pipelines, uniform buffers and samplers of `build` on `device`
// (whose GL context is current) and the effect object over them. Program link errors go to
// `diagnostics`.
HRESULT createEffect(ID3D10Device* device, EffectBuild&& build, ID3D10Effect** ppEffect,
                     std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
