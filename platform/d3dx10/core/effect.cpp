// The effect's techniques, passes and variables, whatever device is underneath; see
// core/effect.h.
#include "platform/d3dx10/core/effect.h"

#include "platform/common/report.h"

namespace platform::fx {

// A failed lookup returns this shared object instead of null, so a chain such as
// GetTechniqueByName("x")->GetPassByIndex(0)->Apply(0) can run to its end. Its effect stays null,
// which makes IsValid answer FALSE and GetDesc and Apply return E_FAIL.
Pass& invalidPass() {
    static Pass p;
    return p;
}
// With a null effect and no passes, its pass lookups lead on to invalidPass().
Technique& invalidTechnique() {
    static Technique t;
    return t;
}

// ---- passes and techniques --------------------------------------------------------------------

HRESULT Pass::GetDesc(D3D10_PASS_DESC* pDesc) {
    if (!effect || !pDesc) return E_FAIL;
    *pDesc = D3D10_PASS_DESC{};
    // Name and the signature pointer lead into this pass's own storage: the caller must not free
    // them, and they last only as long as the effect does.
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
    // The backend's override does the device work; with the flags refused above, it has only the
    // pass to look at.
    return effect->applyPass(*this);
}

HRESULT Technique::GetDesc(D3D10_TECHNIQUE_DESC* pDesc) {
    if (!effect || !pDesc) return E_FAIL;
    *pDesc = D3D10_TECHNIQUE_DESC{};
    pDesc->Name = name.c_str();
    pDesc->Passes = static_cast<UINT>(passes.size());
    return S_OK;
}

ID3D10EffectPass* Technique::GetPassByIndex(UINT Index) {
    if (!effect || Index >= passes.size()) return &invalidPass();
    return passes[Index].get();
}

ID3D10EffectPass* Technique::GetPassByName(LPCSTR Name) {
    if (effect && Name) {
        for (auto& p : passes) {
            // An exact, case-sensitive comparison; when two passes share a name, the one declared
            // first is found.
            if (p->decl.name == Name) return p.get();
        }
    }
    return &invalidPass();
}

// ---- the effect's lookups ---------------------------------------------------------------------

HRESULT EffectCore::GetDevice(ID3D10Device** ppDevice) {
    if (!ppDevice) return E_INVALIDARG;
    // The caller receives a reference of its own and must Release it, as COM requires.
    device_->AddRef();
    *ppDevice = device_.get();
    return S_OK;
}

HRESULT EffectCore::GetDesc(D3D10_EFFECT_DESC* pDesc) {
    if (!pDesc) return E_INVALIDARG;
    *pDesc = D3D10_EFFECT_DESC{};
    pDesc->ConstantBuffers = static_cast<UINT>(cbuffers_.size());
    // This counts all of variables_, so textures, samplers and state objects are included along
    // with the numeric variables.
    pDesc->GlobalVariables = static_cast<UINT>(variables_.size());
    pDesc->Techniques = static_cast<UINT>(techniques_.size());
    return S_OK;
}

// The index follows the order in which createVariables adds them: numerics, textures, samplers,
// blends, depth-stencils, rasterizers. With 3 numerics and 2 textures, the first sampler is index
// 5.
ID3D10EffectVariable* EffectCore::GetVariableByIndex(UINT Index) {
    if (Index >= variables_.size()) return &invalid<ObjectImpl>();
    return variables_[Index]->facade();
}

ID3D10EffectVariable* EffectCore::GetVariableByName(LPCSTR Name) {
    if (Name) {
        for (auto& v : variables_) {
            if (v->name == Name) return v->facade();
        }
    }
    return &invalid<ObjectImpl>();
}

ID3D10EffectTechnique* EffectCore::GetTechniqueByIndex(UINT Index) {
    if (Index >= techniques_.size()) return &invalidTechnique();
    return techniques_[Index].get();
}

ID3D10EffectTechnique* EffectCore::GetTechniqueByName(LPCSTR Name) {
    if (Name) {
        for (auto& t : techniques_) {
            if (t->name == Name) return t.get();
        }
    }
    return &invalidTechnique();
}

// ---- making the variables and passes ----------------------------------------------------------

namespace {

VariableKind numericKind(const NumericVariable& n) {
    return n.isMatrix ? VariableKind::Matrix : n.isVector ? VariableKind::Vector : VariableKind::Scalar;
}

// The variable keeps the address of the effect's vector, not of one buffer in it, so the vector
// may still grow and reallocate its elements.
std::unique_ptr<Variable> newVariable(std::vector<ConstantBuffer>* cbuffers, const std::string& name,
                                      VariableKind kind) {
    auto v = std::make_unique<Variable>();
    v->cbuffers = cbuffers;
    v->name = name;
    v->kind = kind;
    return v;
}

}  // namespace

// A numeric variable at the place the shaders give it, with its initial value.
void EffectCore::addNumericVariable(const NumericVariable& n, const EffectLayout& layout) {
    std::unique_ptr<Variable> v = newVariable(&cbuffers_, n.name, numericKind(n));
    v->decl = n;
    // createVariables fills cbuffers_ before it comes here, and n.cbuffer must name one of those
    // buffers, because the index is used directly on the next line.
    v->cbuffer = indexByName(cbuffers_, n.cbuffer);
    ConstantBuffer& cb = cbuffers_[static_cast<size_t>(v->cbuffer)];
    if (const std::optional<MemberLayout> m = layout.member(n.cbuffer, n.name)) {
        v->offset = m->offset;
        if (n.isMatrix) {
            v->matrixStride = m->matrixStride;
            v->columnWise = m->columnWise;
        }
    } else {
        // No shader reads it: it still keeps its value, past the end of what is uploaded.
        v->offset = static_cast<UINT>((cb.image.size() + 15) / 16 * 16);
        // The offset above is the image size rounded up to a multiple of 16: 20 becomes 32, while
        // 32 stays 32. A stride of 16 gives each row or column of a matrix its own 16 bytes.
        v->matrixStride = 16;
        // 64 bytes hold four 16-byte rows, enough for a full 4 x 4 matrix. An image of 20 bytes
        // grows to 32 + 64 = 96, while cb.size keeps the value the layout gave.
        cb.image.resize(v->offset + 64, 0);
    }
    // The facade keeps a raw pointer to the variable. Moving the unique_ptr into variables_ later
    // does not move the variable itself, so that pointer stays good.
    switch (v->kind) {
    case VariableKind::Scalar: v->scalar = std::make_unique<ScalarImpl>(v.get()); break;
    case VariableKind::Vector: v->vector = std::make_unique<VectorImpl>(v.get()); break;
    default: v->matrix = std::make_unique<MatrixImpl>(v.get()); break;
    }
    // Initial values are packed row by row, so the row stride is the column count: in a 3 x 4
    // matrix, (1, 2) is value 1 * 4 + 2 = 6. This has to follow the choice of offset and strides,
    // which decide where the values land.
    if (!n.initialValue.empty()) v->writeAll(n.initialValue.data(), n.rows, n.columns, 1);
    variables_.push_back(std::move(v));
}

void EffectCore::createVariables(const ParsedEffect& parsed, const EffectLayout& layout) {
    for (size_t i = 0; i < parsed.cbuffers.size(); ++i) {
        ConstantBuffer cb;
        cb.name = parsed.cbuffers[i];
        cb.binding = static_cast<UINT>(i);
        cb.size = layout.bufferSize(cb.name);
        // Zero-filled, so a variable without an initial value starts at 0.
        cb.image.assign(cb.size, 0);
        cbuffers_.push_back(std::move(cb));
    }
    for (const NumericVariable& n : parsed.numerics) addNumericVariable(n, layout);
    for (const TextureVariable& t : parsed.textures) {
        std::unique_ptr<Variable> v = newVariable(&cbuffers_, t.name, VariableKind::Texture);
        v->shaderResource = std::make_unique<ShaderResourceImpl>(v.get());
        variables_.push_back(std::move(v));
    }
    // Samplers and state objects are variables too; they answer none of the typed interfaces.
    auto addObject = [&](const std::string& name) {
        std::unique_ptr<Variable> v = newVariable(&cbuffers_, name, VariableKind::Object);
        v->object = std::make_unique<ObjectImpl>(v.get());
        variables_.push_back(std::move(v));
    };
    for (const SamplerObject& s : parsed.samplers) addObject(s.name);
    for (const BlendObject& s : parsed.blends) addObject(s.name);
    for (const DepthStencilObject& s : parsed.depthStencils) addObject(s.name);
    for (const RasterizerObject& s : parsed.rasterizers) addObject(s.name);
}

void EffectCore::createPasses(const ParsedEffect& parsed,
                              const std::function<std::vector<unsigned char>(size_t pass)>& signature) {
    // The index runs on across techniques and is not reset: if the first technique has 2 passes,
    // the second one's first pass is index 2. The signature callback is asked with the same
    // number.
    size_t index = 0;
    for (const TechniqueDecl& declared : parsed.techniques) {
        auto technique = std::make_unique<Technique>();
        technique->effect = this;
        technique->name = declared.name;
        for (const PassDecl& decl : declared.passes) {
            auto pass = std::make_unique<Pass>();
            pass->effect = this;
            pass->index = index;
            pass->decl = decl;
            pass->signature = signature(index);
            // A pass that names no state keeps -1, the default state. Otherwise the index is a
            // position in the parsed list, so objects a backend makes from that list must keep its
            // order.
            if (!decl.blend.name.empty()) pass->blend = indexByName(parsed.blends, decl.blend.name);
            if (!decl.depthStencil.name.empty())
                pass->depthStencil = indexByName(parsed.depthStencils, decl.depthStencil.name);
            if (!decl.rasterizer.name.empty())
                pass->rasterizer = indexByName(parsed.rasterizers, decl.rasterizer.name);
            technique->passes.push_back(std::move(pass));
            ++index;
        }
        techniques_.push_back(std::move(technique));
    }
}

int EffectCore::textureVariableIndex(const std::string& name) const {
    for (size_t i = 0; i < variables_.size(); ++i) {
        // The kind is compared as well, so a variable of another kind with the same name is passed
        // over. The result counts all variables, not just textures, and suits variable().
        if (variables_[i]->kind == VariableKind::Texture && variables_[i]->name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The loops run in the same order as createPasses, so entry i is the pass whose index is i. The
// pointers do not own the passes.
std::vector<Pass*> EffectCore::allPasses() const {
    std::vector<Pass*> passes;
    for (auto& t : techniques_) {
        for (auto& p : t->passes) passes.push_back(p.get());
    }
    return passes;
}

void EffectCore::releaseViews() {
    for (auto& v : variables_) v->view.reset();
}

}  // namespace platform::fx
