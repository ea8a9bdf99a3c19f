// The part of the ID3D10Effect object that does not depend on the device underneath: the
// techniques and passes, the constant buffers' CPU images and the typed variables, made from
// the parsed effect and the layout the compiled shaders give. A backend derives from
// EffectCore, makes its device objects and applies a pass: the GL one (gl/effect.h, on the
// layer's device) and the Direct3D 10 one (windows/effect.h, on the system's device).
#pragma once

#include <d3d10.h>
#include <d3d10effect.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/common/com_object.h"
#include "platform/common/com_ref.h"
#include "platform/d3dx10/core/system_interface.h"
#include "platform/d3dx10/core/variables.h"
#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

class EffectCore;

class Pass : public SystemInterface<ID3D10EffectPass> {
public:
    Pass() = default;
    virtual ~Pass() = default;
    BOOL STDMETHODCALLTYPE IsValid() override { return effect != nullptr; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_PASS_DESC* pDesc) override;
    HRESULT STDMETHODCALLTYPE Apply(UINT Flags) override;

    EffectCore* effect = nullptr;
    size_t index = 0;  // among all passes of the effect, technique by technique
    PassDecl decl;
    std::vector<unsigned char> signature;                // D3D10_PASS_DESC::pIAInputSignature
    int blend = -1, depthStencil = -1, rasterizer = -1;  // -1: NULL (default state)
};

class Technique : public SystemInterface<ID3D10EffectTechnique> {
public:
    Technique() = default;
    virtual ~Technique() = default;
    BOOL STDMETHODCALLTYPE IsValid() override { return effect != nullptr; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_TECHNIQUE_DESC* pDesc) override;
    ID3D10EffectPass* STDMETHODCALLTYPE GetPassByIndex(UINT Index) override;
    ID3D10EffectPass* STDMETHODCALLTYPE GetPassByName(LPCSTR Name) override;

    EffectCore* effect = nullptr;
    std::string name;
    std::vector<std::unique_ptr<Pass>> passes;
};

// The invalid pass and technique.
Pass& invalidPass();
Technique& invalidTechnique();

// Where a compiled shader puts one variable of a constant buffer.
struct MemberLayout {
    UINT offset = 0;
    UINT matrixStride = 16;
    bool columnWise = true;  // a matrix stored column by column
};

// What the backend's compiled shaders say about the constant buffers: the bytes of a buffer
// they read (0: none reads it), and where a variable lies (nothing: no shader reads it).
struct EffectLayout {
    std::function<UINT(const std::string& cbuffer)> bufferSize;
    std::function<std::optional<MemberLayout>(const std::string& cbuffer, const std::string& name)> member;
};

class EffectCore : public ComObject<SystemInterface<ID3D10Effect>, IID_ID3D10Effect> {
public:
    explicit EffectCore(ID3D10Device* device) : device_(device) {}

    BOOL STDMETHODCALLTYPE IsValid() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsPool() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) override;
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_EFFECT_DESC* pDesc) override;
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByIndex(UINT Index) override;
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) override;
    ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByIndex(UINT Index) override;
    ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByName(LPCSTR Name) override;

    // What Pass::Apply does on the backend's device (Flags already checked).
    virtual HRESULT applyPass(Pass& pass) = 0;

    ID3D10Device* device() const { return device_.get(); }
    ConstantBuffer& cbuffer(int index) { return cbuffers_[static_cast<size_t>(index)]; }
    Variable& variable(int index) { return *variables_[static_cast<size_t>(index)]; }

protected:
    // The buffers and variables of `parsed`, laid out as `layout` says, with their initial
    // values; then its techniques and passes, each pass with the input signature
    // `signature(pass index)` and its state objects resolved to indices into `parsed`.
    void createVariables(const ParsedEffect& parsed, const EffectLayout& layout);
    void createPasses(const ParsedEffect& parsed,
                      const std::function<std::vector<unsigned char>(size_t pass)>& signature);
    // The index of texture variable `name` in the variables, -1 when there is none.
    int textureVariableIndex(const std::string& name) const;
    // Every pass, in index order.
    std::vector<Pass*> allPasses() const;
    // Lets go of the views the texture variables hold.
    void releaseViews();

    ComRef<ID3D10Device> device_;
    std::vector<ConstantBuffer> cbuffers_;
    std::vector<std::unique_ptr<Variable>> variables_;
    std::vector<std::unique_ptr<Technique>> techniques_;

private:
    void addNumericVariable(const NumericVariable& n, const EffectLayout& layout);
};

template <class List>
int indexByName(const List& list, const std::string& name) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace platform::fx
