// The ID3D10Effect object of the layer, made from a compiled EffectBuild on a device: its
// techniques and passes (effect.cpp), its variables (effect_variables.h) and how its GL objects
// are made (effect_build.cpp). Every binding goes to the device through the effect seam
// (platform/d3d10/effect_binding.h), teardown included.
#pragma once

#include <d3d10.h>
#include <d3d10effect.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/common/com_object.h"
#include "platform/common/com_ref.h"
#include "platform/d3dx10/effect_variables.h"
#include "platform/d3dx10/fx_compiler.h"

namespace platform::fx {

class Effect;

struct PassTexture {
    UINT unit = 0;
    int texture = -1;  // index into the effect's variables
    int sampler = -1;  // index into the effect's samplers, -1 for none
};

class Pass : public ID3D10EffectPass {
public:
    Pass() = default;
    virtual ~Pass() = default;
    BOOL STDMETHODCALLTYPE IsValid() override { return effect != nullptr; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_PASS_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE Apply(UINT Flags) override;

    Effect* effect = nullptr;
    PassDecl decl;
    std::vector<unsigned char> signature;
    GLuint pipeline = 0;
    std::vector<int> cbuffers;  // indices of the buffers its shaders read
    std::vector<PassTexture> textures;
    int blend = -1, depthStencil = -1, rasterizer = -1;  // -1: NULL (default state)
};

class Technique : public ID3D10EffectTechnique {
public:
    Technique() = default;
    virtual ~Technique() = default;
    BOOL STDMETHODCALLTYPE IsValid() override { return effect != nullptr; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_TECHNIQUE_DESC* pDesc) override {
        if (!effect || !pDesc) return E_FAIL;
        pDesc->Name = name.c_str();
        pDesc->Passes = static_cast<UINT>(passes.size());
        pDesc->Annotations = 0;
        return S_OK;
    }
    ID3D10EffectPass* STDMETHODCALLTYPE GetPassByIndex(UINT Index) override;
    ID3D10EffectPass* STDMETHODCALLTYPE GetPassByName(LPCSTR Name) override;

    Effect* effect = nullptr;
    std::string name;
    std::vector<std::unique_ptr<Pass>> passes;
};

// The invalid pass and technique.
Pass& invalidPass();
Technique& invalidTechnique();

class Effect : public ComObject<ID3D10Effect, IID_ID3D10Effect> {
public:
    Effect(ID3D10Device* device, EffectBuild&& build) : device_(device), build_(std::move(build)) {}
    ~Effect() override;

    // Makes the GL objects (effect_build.cpp); false with diagnostics when a program does not
    // link.
    bool initialize(std::vector<Diagnostic>& diagnostics);

    BOOL STDMETHODCALLTYPE IsValid() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsPool() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) override {
        if (!ppDevice) return E_INVALIDARG;
        device_->AddRef();
        *ppDevice = device_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_EFFECT_DESC* pDesc) override {
        if (!pDesc) return E_INVALIDARG;
        *pDesc = D3D10_EFFECT_DESC{};
        pDesc->ConstantBuffers = static_cast<UINT>(cbuffers_.size());
        pDesc->GlobalVariables = static_cast<UINT>(variables_.size());
        pDesc->Techniques = static_cast<UINT>(techniques_.size());
        return S_OK;
    }
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByIndex(UINT Index) override {
        if (Index >= variables_.size()) return &invalid<ObjectImpl>();
        return variables_[Index]->facade();
    }
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) override {
        if (Name) {
            for (auto& v : variables_) {
                if (v->name == Name) return v->facade();
            }
        }
        return &invalid<ObjectImpl>();
    }
    ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByIndex(UINT Index) override {
        if (Index >= techniques_.size()) return &invalidTechnique();
        return techniques_[Index].get();
    }
    ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByName(LPCSTR Name) override {
        if (Name) {
            for (auto& t : techniques_) {
                if (t->name == Name) return t.get();
            }
        }
        return &invalidTechnique();
    }

    ID3D10Device* device() const { return device_.get(); }
    ConstantBuffer& cbuffer(int index) { return cbuffers_[static_cast<size_t>(index)]; }
    Variable& variable(int index) { return *variables_[static_cast<size_t>(index)]; }
    GLuint sampler(int index) const { return samplers_[static_cast<size_t>(index)]; }
    const EffectBuild& build() const { return build_; }

private:
    ComRef<ID3D10Device> device_;
    EffectBuild build_;
    std::vector<ConstantBuffer> cbuffers_;
    std::vector<std::unique_ptr<Variable>> variables_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    std::vector<GLuint> programs_;  // one per compiled shader
    std::vector<GLuint> samplers_;  // one per SamplerState

    // effect_build.cpp
    bool createPrograms(std::vector<Diagnostic>& diagnostics);
    void createConstantBuffers();
    std::unique_ptr<Variable> newVariable(const std::string& name, VariableKind kind);
    void addNumericVariable(const NumericVariable& n);
    void createVariables();
    void uploadConstantBuffers();
    void createSamplers();
    int textureVariableIndex(const std::string& name) const;
    std::vector<const CompiledShader*> createPipeline(Pass& pass, const EffectBuild::PassShaders& shaders);
    void collectPassResources(Pass& pass, const std::vector<const CompiledShader*>& stages);
    void resolvePassStates(Pass& pass);
    void createPasses();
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
