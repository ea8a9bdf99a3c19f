// The ID3D10Effect object on the system's Direct3D 10 device (Windows): the shared techniques,
// passes and variables (core/effect.h) over real shaders, state objects and constant buffers
// made from a D3dEffectBuild. Apply uploads a buffer whose image changed and sets the pass's
// shaders, buffers, views, samplers and states at the slots the shaders were compiled with.
#pragma once

#include <d3d10.h>

#include <memory>
#include <vector>

#include "platform/common/com_ref.h"
#include "platform/d3dx10/core/effect.h"
#include "platform/d3dx10/windows/effect_build.h"

namespace platform::fx {

// One reference to a device object, in a list of them.
struct ReleaseObject {
    void operator()(IUnknown* object) const {
        if (object) object->Release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseObject>;

// What a pass sets on the device.
struct D3dPass {
    struct Slot {
        UINT slot = 0;
        int index = -1;  // into the effect's buffers, variables (views) or samplers
    };
    struct Stage {
        std::vector<Slot> buffers, views, samplers;
    };
    int vertexShader = -1, pixelShader = -1;  // into the effect's shaders
    Stage vertex, pixel;
};

class D3dEffect : public EffectCore {
public:
    D3dEffect(ID3D10Device* device, D3dEffectBuild&& build) : EffectCore(device), build_(std::move(build)) {}
    ~D3dEffect() override;

    // Makes the device objects; false (with a diagnostic) when the device refuses one.
    bool initialize(std::vector<Diagnostic>& diagnostics);

    HRESULT applyPass(Pass& pass) override;

private:
    D3dEffectBuild build_;
    std::vector<Owned<ID3D10VertexShader>> vertexShaders_;  // by shader index (null for pixel)
    std::vector<Owned<ID3D10PixelShader>> pixelShaders_;    // by shader index (null for vertex)
    std::vector<Owned<ID3D10Buffer>> buffers_;              // by constant buffer, null where unread
    std::vector<Owned<ID3D10SamplerState>> samplers_;
    std::vector<Owned<ID3D10BlendState>> blends_;
    std::vector<Owned<ID3D10DepthStencilState>> depthStencils_;
    std::vector<Owned<ID3D10RasterizerState>> rasterizers_;
    std::vector<D3dPass> d3dPasses_;  // by pass index

    bool createShaders(std::vector<Diagnostic>& diagnostics);
    bool createBuffers(std::vector<Diagnostic>& diagnostics);
    bool createStates(std::vector<Diagnostic>& diagnostics);
    D3dPass::Stage stageSlots(int shader) const;
    void createD3dPasses();
    void uploadBuffer(int index);
};

// Makes the effect over `build` on `device`.
HRESULT createD3dEffect(ID3D10Device* device, D3dEffectBuild&& build, ID3D10Effect** ppEffect,
                        std::vector<Diagnostic>& diagnostics);

}  // namespace platform::fx
