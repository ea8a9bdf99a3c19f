// The effect on the system's Direct3D 10 device; see effect.h.
#include "platform/d3dx10/windows/effect.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <type_traits>

namespace platform::fx {
namespace {

// The code is the HRESULT as eight hex digits: E_INVALIDARG reads "0x80070057", ten characters and
// a terminator, which fits `code`. The diagnostic carries a default SourcePos, because a device
// failure has no place in the source.
Diagnostic refused(const std::string& what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
    return Diagnostic{SourcePos{}, "X3000", "the device refused " + what + " (" + code + ")"};
}

}  // namespace

// The order matters: stageSlots, called from createD3dPasses, looks in buffers_ to decide which
// constant buffers a pass binds, so the buffers must exist by then. The first step that fails ends
// the initialization, with its diagnostic already added.
bool D3dEffect::initialize(std::vector<Diagnostic>& diagnostics) {
    if (!createShaders(diagnostics)) return false;
    createVariables(build_.parsed, reflectedLayout(build_.shaders));
    if (!createBuffers(diagnostics) || !createStates(diagnostics)) return false;
    createD3dPasses();
    return true;
}

// Both lists grow by one entry per shader, with null in the list of the other stage, so that an
// index into build_.shaders is valid in either. A vertex shader followed by a pixel shader gives
// {vs, null} and {null, ps}.
bool D3dEffect::createShaders(std::vector<Diagnostic>& diagnostics) {
    for (const D3dShader& s : build_.shaders) {
        ID3D10VertexShader* vertex = nullptr;
        ID3D10PixelShader* pixel = nullptr;
        HRESULT hr = s.vertex ? device_->CreateVertexShader(s.bytecode.data(), s.bytecode.size(), &vertex)
                              : device_->CreatePixelShader(s.bytecode.data(), s.bytecode.size(), &pixel);
        vertexShaders_.emplace_back(vertex);
        pixelShaders_.emplace_back(pixel);
        if (FAILED(hr)) {
            diagnostics.push_back(refused("the shader of '" + s.entryPoint + "'", hr));
            return false;
        }
    }
    return true;
}

// A constant buffer for each one some shader reads, with its initial image.
bool D3dEffect::createBuffers(std::vector<Diagnostic>& diagnostics) {
    for (ConstantBuffer& cb : cbuffers_) {
        // The entry is added before the size test, so buffers_[i] belongs to cbuffers_[i] even
        // when a buffer of size 0 is skipped; its entry then stays null.
        buffers_.emplace_back();
        if (cb.size == 0) continue;
        D3D10_BUFFER_DESC desc{};
        // Direct3D 10 takes constant buffers only in multiples of 16 bytes, so the size is rounded
        // up: 20 becomes 35 / 16 * 16 = 32.
        desc.ByteWidth = (cb.size + 15) / 16 * 16;
        desc.Usage = D3D10_USAGE_DEFAULT;
        desc.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
        // CreateBuffer, and later UpdateSubresource, read ByteWidth bytes from the image, so it
        // must be at least that long. A longer image is not cut.
        cb.image.resize(std::max<size_t>(cb.image.size(), desc.ByteWidth), 0);
        D3D10_SUBRESOURCE_DATA initial{cb.image.data(), 0, 0};
        ID3D10Buffer* buffer = nullptr;
        HRESULT hr = device_->CreateBuffer(&desc, &initial, &buffer);
        buffers_.back().reset(buffer);
        if (FAILED(hr)) {
            diagnostics.push_back(refused("the constant buffer " + cb.name, hr));
            return false;
        }
        // The buffer was created with the current image, so the first pass applied need not upload
        // it again.
        cb.dirty = false;
    }
    return true;
}

bool D3dEffect::createStates(std::vector<Diagnostic>& diagnostics) {
    const ParsedEffect& parsed = build_.parsed;
    // Creates one state per parsed object, in the same order, so an index into the parsed list
    // also finds the state. The first refusal stops it, and the && chain below then skips the
    // remaining kinds.
    auto make = [&](auto& list, const auto& objects, auto create) {
        for (const auto& object : objects) {
            // The raw interface pointer type comes from the smart pointer that `list` holds, which
            // lets one lambda serve all four kinds of state.
            typename std::decay_t<decltype(list)>::value_type::pointer state = nullptr;
            HRESULT hr = create(object.desc, &state);
            list.emplace_back(state);
            if (FAILED(hr)) {
                diagnostics.push_back(refused("the state " + object.name, hr));
                return false;
            }
        }
        return true;
    };
    ID3D10Device* d = device_.get();
    return make(samplers_, parsed.samplers,
                [d](const D3D10_SAMPLER_DESC& desc, ID3D10SamplerState** s) {
                    return d->CreateSamplerState(&desc, s);
                }) &&
           make(blends_, parsed.blends,
                [d](const D3D10_BLEND_DESC& desc, ID3D10BlendState** s) {
                    return d->CreateBlendState(&desc, s);
                }) &&
           make(depthStencils_, parsed.depthStencils,
                [d](const D3D10_DEPTH_STENCIL_DESC& desc, ID3D10DepthStencilState** s) {
                    return d->CreateDepthStencilState(&desc, s);
                }) &&
           make(rasterizers_, parsed.rasterizers,
                [d](const D3D10_RASTERIZER_DESC& desc, ID3D10RasterizerState** s) {
                    return d->CreateRasterizerState(&desc, s);
                });
}

// The slots the shader's buffers, textures and samplers take, with what fills each.
D3dPass::Stage D3dEffect::stageSlots(int shader) const {
    D3dPass::Stage stage;
    // A negative index means that the pass has no shader for this stage; with no slots listed,
    // applyPass binds nothing for it.
    if (shader < 0) return stage;
    for (const BoundResource& r : build_.shaders[static_cast<size_t>(shader)].resources) {
        switch (r.kind) {
        case BoundResource::Kind::ConstantBuffer: {
            int index = indexByName(cbuffers_, r.name);
            // Only buffers that exist are listed, so applyPass and uploadBuffer can use the index
            // unchecked. Textures and samplers are listed even with a negative index, for which
            // applyPass binds null.
            if (index >= 0 && buffers_[static_cast<size_t>(index)]) stage.buffers.push_back({r.slot, index});
            break;
        }
        case BoundResource::Kind::Texture:
            stage.views.push_back({r.slot, textureVariableIndex(r.name)});
            break;
        case BoundResource::Kind::Sampler:
            stage.samplers.push_back({r.slot, indexByName(build_.parsed.samplers, r.name)});
            break;
        }
    }
    return stage;
}

void D3dEffect::createD3dPasses() {
    for (const D3dEffectBuild::PassShaders& shaders : build_.passShaders) {
        D3dPass pass;
        pass.vertexShader = shaders.vertexShader;
        pass.pixelShader = shaders.pixelShader;
        pass.vertex = stageSlots(shaders.vertexShader);
        pass.pixel = stageSlots(shaders.pixelShader);
        d3dPasses_.push_back(std::move(pass));
    }
    // The vertex shader's code is the input signature: CreateInputLayout reads it from there.
    createPasses(build_.parsed, [this](size_t pass) {
        // A pass without a vertex shader hands over empty bytecode, hence no input signature.
        int vs = d3dPasses_[pass].vertexShader;
        return vs >= 0 ? build_.shaders[static_cast<size_t>(vs)].bytecode : std::vector<unsigned char>{};
    });
}

// The null box replaces the whole buffer, as Direct3D 10 requires for constant buffers. Clearing
// `dirty` means that a buffer read by both stages, or by several passes, is uploaded once per
// change.
void D3dEffect::uploadBuffer(int index) {
    ConstantBuffer& cb = cbuffers_[static_cast<size_t>(index)];
    if (!cb.dirty) return;
    device_->UpdateSubresource(buffers_[static_cast<size_t>(index)].get(), 0, nullptr, cb.image.data(), 0, 0);
    cb.dirty = false;
}

HRESULT D3dEffect::applyPass(Pass& pass) {
    ID3D10Device* d = device_.get();
    const D3dPass& p = d3dPasses_[pass.index];
    // Binds one stage through the device methods passed in, one slot at a time. Slots that the
    // shader does not use keep what was bound before.
    auto bind = [&](const D3dPass::Stage& stage, auto setBuffers, auto setViews, auto setSamplers) {
        for (const D3dPass::Slot& s : stage.buffers) {
            uploadBuffer(s.index);
            ID3D10Buffer* buffer = buffers_[static_cast<size_t>(s.index)].get();
            (d->*setBuffers)(s.slot, 1, &buffer);
        }
        for (const D3dPass::Slot& s : stage.views) {
            // The view is looked up at each apply, so a texture variable changed since the last
            // one takes effect here. Null clears whatever an earlier pass left in the slot.
            ID3D10ShaderResourceView* view = s.index >= 0 ? variable(s.index).view.get() : nullptr;
            (d->*setViews)(s.slot, 1, &view);
        }
        for (const D3dPass::Slot& s : stage.samplers) {
            ID3D10SamplerState* sampler =
                s.index >= 0 ? samplers_[static_cast<size_t>(s.index)].get() : nullptr;
            (d->*setSamplers)(s.slot, 1, &sampler);
        }
    };
    d->VSSetShader(p.vertexShader >= 0 ? vertexShaders_[static_cast<size_t>(p.vertexShader)].get() : nullptr);
    // A geometry shader left on the device by other code would otherwise still run between the two
    // stages.
    d->GSSetShader(nullptr);
    d->PSSetShader(p.pixelShader >= 0 ? pixelShaders_[static_cast<size_t>(p.pixelShader)].get() : nullptr);
    bind(p.vertex, &ID3D10Device::VSSetConstantBuffers, &ID3D10Device::VSSetShaderResources,
         &ID3D10Device::VSSetSamplers);
    bind(p.pixel, &ID3D10Device::PSSetConstantBuffers, &ID3D10Device::PSSetShaderResources,
         &ID3D10Device::PSSetSamplers);
    const PassDecl& decl = pass.decl;
    // A state the pass does not set stays as the device has it. One that is set with a negative
    // index binds null, which is Direct3D's default state.
    if (decl.blend.set) {
        d->OMSetBlendState(pass.blend >= 0 ? blends_[static_cast<size_t>(pass.blend)].get() : nullptr,
                           decl.blendFactor, decl.sampleMask);
    }
    if (decl.depthStencil.set) {
        d->OMSetDepthStencilState(
            pass.depthStencil >= 0 ? depthStencils_[static_cast<size_t>(pass.depthStencil)].get() : nullptr,
            decl.stencilRef);
    }
    if (decl.rasterizer.set) {
        d->RSSetState(pass.rasterizer >= 0 ? rasterizers_[static_cast<size_t>(pass.rasterizer)].get()
                                           : nullptr);
    }
    return S_OK;
}

D3dEffect::~D3dEffect() { releaseViews(); }

// `*ppEffect` is written only on success, when the caller receives the effect's reference. On
// failure that reference is released here, and the reason is in `diagnostics`.
HRESULT createD3dEffect(ID3D10Device* device, D3dEffectBuild&& build, ID3D10Effect** ppEffect,
                        std::vector<Diagnostic>& diagnostics) {
    auto* effect = new D3dEffect(device, std::move(build));
    if (!effect->initialize(diagnostics)) {
        effect->Release();
        return E_FAIL;
    }
    *ppEffect = effect;
    return S_OK;
}

}  // namespace platform::fx
