// ID3D10Effect with its techniques, passes and typed variables, on GL objects.
//
// Numeric variables live in one CPU image per constant buffer, laid out as the compiled shaders
// reflect it; a setter writes the image and marks the buffer dirty, and Apply uploads dirty
// buffers to their GL uniform buffers before binding them. Invalid objects (a name that does
// not exist, As... of the wrong kind) are process-wide singletons whose calls return E_FAIL.
#include "platform/d3dx10/effect.h"

#include "com_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform::fx {
namespace {

class Effect;
struct Variable;
class ScalarImpl;
class VectorImpl;
class MatrixImpl;
class ShaderResourceImpl;

enum class VariableKind { Scalar, Vector, Matrix, Texture, Object };

// ---- variables ---------------------------------------------------------------------------------

// The facade of one variable under one interface; v_ null makes it the invalid object.
template <class Iface>
class VariableFacade : public Iface {
public:
    explicit VariableFacade(Variable* v) : v_(v) {}
    virtual ~VariableFacade() = default;

    BOOL STDMETHODCALLTYPE IsValid() override { return v_ != nullptr; }
    HRESULT STDMETHODCALLTYPE GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) override;
    ID3D10EffectScalarVariable* STDMETHODCALLTYPE AsScalar() override;
    ID3D10EffectVectorVariable* STDMETHODCALLTYPE AsVector() override;
    ID3D10EffectMatrixVariable* STDMETHODCALLTYPE AsMatrix() override;
    ID3D10EffectShaderResourceVariable* STDMETHODCALLTYPE AsShaderResource() override;
    HRESULT STDMETHODCALLTYPE SetRawValue(void* pData, UINT Offset, UINT ByteCount) override;
    HRESULT STDMETHODCALLTYPE GetRawValue(void* pData, UINT Offset, UINT ByteCount) override;

protected:
    Variable* v_;
};

class ObjectImpl : public VariableFacade<ID3D10EffectVariable> {
public:
    using VariableFacade::VariableFacade;
};

class ScalarImpl : public VariableFacade<ID3D10EffectScalarVariable> {
public:
    using VariableFacade::VariableFacade;
    HRESULT STDMETHODCALLTYPE SetFloat(float Value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(float* pValue) override;
    HRESULT STDMETHODCALLTYPE SetInt(int Value) override;
    HRESULT STDMETHODCALLTYPE GetInt(int* pValue) override;
    HRESULT STDMETHODCALLTYPE SetBool(BOOL Value) override;
    HRESULT STDMETHODCALLTYPE GetBool(BOOL* pValue) override;
};

class VectorImpl : public VariableFacade<ID3D10EffectVectorVariable> {
public:
    using VariableFacade::VariableFacade;
    HRESULT STDMETHODCALLTYPE SetFloatVector(float* pData) override;
    HRESULT STDMETHODCALLTYPE GetFloatVector(float* pData) override;
    HRESULT STDMETHODCALLTYPE SetIntVector(int* pData) override;
    HRESULT STDMETHODCALLTYPE GetIntVector(int* pData) override;
};

class MatrixImpl : public VariableFacade<ID3D10EffectMatrixVariable> {
public:
    using VariableFacade::VariableFacade;
    HRESULT STDMETHODCALLTYPE SetMatrix(float* pData) override;
    HRESULT STDMETHODCALLTYPE GetMatrix(float* pData) override;
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(float* pData) override;
    HRESULT STDMETHODCALLTYPE GetMatrixTranspose(float* pData) override;
};

class ShaderResourceImpl : public VariableFacade<ID3D10EffectShaderResourceVariable> {
public:
    using VariableFacade::VariableFacade;
    HRESULT STDMETHODCALLTYPE SetResource(ID3D10ShaderResourceView* pResource) override;
    HRESULT STDMETHODCALLTYPE GetResource(ID3D10ShaderResourceView** ppResource) override;
};

// A constant buffer: the CPU image and its GL buffer (0 when no shader reads the buffer).
struct ConstantBuffer {
    std::string name;
    UINT binding = 0;
    std::vector<unsigned char> image;
    UINT glSize = 0;
    GLuint buffer = 0;
    bool dirty = true;
};

struct Variable {
    Effect* effect = nullptr;
    VariableKind kind = VariableKind::Object;
    std::string name;
    // Numeric variables.
    NumericVariable decl;
    int cbuffer = -1;
    UINT offset = 0;
    UINT matrixStride = 16;
    bool columnWise = true;  // matrix stored column by column (see UniformMember)
    // Textures.
    ID3D10ShaderResourceView* view = nullptr;

    std::unique_ptr<ObjectImpl> object;
    std::unique_ptr<ScalarImpl> scalar;
    std::unique_ptr<VectorImpl> vector;
    std::unique_ptr<MatrixImpl> matrix;
    std::unique_ptr<ShaderResourceImpl> shaderResource;

    ID3D10EffectVariable* facade() {
        switch (kind) {
        case VariableKind::Scalar: return scalar.get();
        case VariableKind::Vector: return vector.get();
        case VariableKind::Matrix: return matrix.get();
        case VariableKind::Texture: return shaderResource.get();
        default: return object.get();
        }
    }

    // Byte offset of component (row, column) in the constant buffer image.
    UINT componentOffset(int row, int column) const {
        if (!decl.isMatrix) return offset + 4 * static_cast<UINT>(column);
        if (columnWise) return offset + static_cast<UINT>(column) * matrixStride + 4 * static_cast<UINT>(row);
        return offset + static_cast<UINT>(row) * matrixStride + 4 * static_cast<UINT>(column);
    }
    UINT byteSize() const {
        UINT end = 0;
        for (int r = 0; r < decl.rows; ++r)
            for (int c = 0; c < decl.columns; ++c) end = std::max(end, componentOffset(r, c) + 4);
        return end - offset;
    }
    void writeComponent(int row, int column, double value);
    double readComponent(int row, int column) const;
};

ObjectImpl& invalidObject() {
    static ObjectImpl v(nullptr);
    return v;
}
ScalarImpl& invalidScalar() {
    static ScalarImpl v(nullptr);
    return v;
}
VectorImpl& invalidVector() {
    static VectorImpl v(nullptr);
    return v;
}
MatrixImpl& invalidMatrix() {
    static MatrixImpl v(nullptr);
    return v;
}
ShaderResourceImpl& invalidShaderResource() {
    static ShaderResourceImpl v(nullptr);
    return v;
}

// ---- passes and techniques -------------------------------------------------------------------

struct PassTexture {
    UINT unit = 0;
    int texture = -1;  // index into Effect::variables_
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

Pass& invalidPass() {
    static Pass p;
    return p;
}
Technique& invalidTechnique() {
    static Technique t;
    return t;
}

// ---- the effect ----------------------------------------------------------------------------------

class Effect : public ComObject<ID3D10Effect, IID_ID3D10Effect> {
public:
    Effect(ID3D10Device* device, EffectBuild&& build) : device_(device), build_(std::move(build)) {
        device_->AddRef();
    }
    ~Effect() override;

    // Makes the GL objects; false with diagnostics when a program does not link.
    bool initialize(std::vector<Diagnostic>& diagnostics);

    BOOL STDMETHODCALLTYPE IsValid() override { return TRUE; }
    BOOL STDMETHODCALLTYPE IsPool() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) override {
        if (!ppDevice) return E_INVALIDARG;
        device_->AddRef();
        *ppDevice = device_;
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
        if (Index >= variables_.size()) return &invalidObject();
        return variables_[Index]->facade();
    }
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) override {
        if (Name) {
            for (auto& v : variables_) {
                if (v->name == Name) return v->facade();
            }
        }
        return &invalidObject();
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

    ID3D10Device* device() const { return device_; }
    ConstantBuffer& cbuffer(int index) { return cbuffers_[static_cast<size_t>(index)]; }
    Variable& variable(int index) { return *variables_[static_cast<size_t>(index)]; }
    GLuint sampler(int index) const { return samplers_[static_cast<size_t>(index)]; }
    const EffectBuild& build() const { return build_; }

private:
    ID3D10Device* device_;
    EffectBuild build_;
    std::vector<ConstantBuffer> cbuffers_;
    std::vector<std::unique_ptr<Variable>> variables_;
    std::vector<std::unique_ptr<Technique>> techniques_;
    std::vector<GLuint> programs_;  // one per compiled shader
    std::vector<GLuint> samplers_;  // one per SamplerState
    std::vector<UINT> usedUnits_;

    bool createPrograms(std::vector<Diagnostic>& diagnostics);
    void createVariables();
    void createSamplers();
    void createPasses();
};

// ---- variable storage ------------------------------------------------------------------------------

void Variable::writeComponent(int row, int column, double value) {
    ConstantBuffer& cb = effect->cbuffer(cbuffer);
    UINT at = componentOffset(row, column);
    unsigned char* p = cb.image.data() + at;
    switch (decl.type) {
    case ScalarType::Float: {
        float f = static_cast<float>(value);
        std::memcpy(p, &f, 4);
        break;
    }
    case ScalarType::Int: {
        int32_t i = static_cast<int32_t>(value);
        std::memcpy(p, &i, 4);
        break;
    }
    case ScalarType::Uint: {
        uint32_t u = value <= 0 ? 0u : static_cast<uint32_t>(value);
        std::memcpy(p, &u, 4);
        break;
    }
    case ScalarType::Bool: {
        uint32_t b = value != 0 ? 1u : 0u;
        std::memcpy(p, &b, 4);
        break;
    }
    }
    cb.dirty = true;
}

double Variable::readComponent(int row, int column) const {
    const ConstantBuffer& cb = effect->cbuffer(cbuffer);
    const unsigned char* p = cb.image.data() + componentOffset(row, column);
    switch (decl.type) {
    case ScalarType::Float: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case ScalarType::Int: {
        int32_t i;
        std::memcpy(&i, p, 4);
        return i;
    }
    case ScalarType::Uint: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
    }
    case ScalarType::Bool: {
        uint32_t b;
        std::memcpy(&b, p, 4);
        return b != 0 ? 1.0 : 0.0;
    }
    }
    return 0;
}

// ---- variable facades ----------------------------------------------------------------------------

template <class Iface>
HRESULT VariableFacade<Iface>::GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) {
    if (!v_ || !pDesc) return E_FAIL;
    *pDesc = D3D10_EFFECT_VARIABLE_DESC{};
    pDesc->Name = v_->name.c_str();
    pDesc->BufferOffset = v_->kind == VariableKind::Texture || v_->kind == VariableKind::Object ? 0 : v_->offset;
    return S_OK;
}
template <class Iface>
ID3D10EffectScalarVariable* VariableFacade<Iface>::AsScalar() {
    return v_ && v_->kind == VariableKind::Scalar ? v_->scalar.get() : &invalidScalar();
}
template <class Iface>
ID3D10EffectVectorVariable* VariableFacade<Iface>::AsVector() {
    return v_ && v_->kind == VariableKind::Vector ? v_->vector.get() : &invalidVector();
}
template <class Iface>
ID3D10EffectMatrixVariable* VariableFacade<Iface>::AsMatrix() {
    return v_ && v_->kind == VariableKind::Matrix ? v_->matrix.get() : &invalidMatrix();
}
template <class Iface>
ID3D10EffectShaderResourceVariable* VariableFacade<Iface>::AsShaderResource() {
    return v_ && v_->kind == VariableKind::Texture ? v_->shaderResource.get() : &invalidShaderResource();
}
template <class Iface>
HRESULT VariableFacade<Iface>::SetRawValue(void* pData, UINT Offset, UINT ByteCount) {
    if (!v_ || v_->cbuffer < 0 || !pData) return E_FAIL;
    if (static_cast<UINT64>(Offset) + ByteCount > v_->byteSize()) return E_INVALIDARG;
    ConstantBuffer& cb = v_->effect->cbuffer(v_->cbuffer);
    std::memcpy(cb.image.data() + v_->offset + Offset, pData, ByteCount);
    cb.dirty = true;
    return S_OK;
}
template <class Iface>
HRESULT VariableFacade<Iface>::GetRawValue(void* pData, UINT Offset, UINT ByteCount) {
    if (!v_ || v_->cbuffer < 0 || !pData) return E_FAIL;
    if (static_cast<UINT64>(Offset) + ByteCount > v_->byteSize()) return E_INVALIDARG;
    const ConstantBuffer& cb = v_->effect->cbuffer(v_->cbuffer);
    std::memcpy(pData, cb.image.data() + v_->offset + Offset, ByteCount);
    return S_OK;
}

HRESULT ScalarImpl::SetFloat(float Value) {
    if (!v_) return E_FAIL;
    v_->writeComponent(0, 0, Value);
    return S_OK;
}
HRESULT ScalarImpl::GetFloat(float* pValue) {
    if (!v_ || !pValue) return E_FAIL;
    *pValue = static_cast<float>(v_->readComponent(0, 0));
    return S_OK;
}
HRESULT ScalarImpl::SetInt(int Value) {
    if (!v_) return E_FAIL;
    v_->writeComponent(0, 0, Value);
    return S_OK;
}
HRESULT ScalarImpl::GetInt(int* pValue) {
    if (!v_ || !pValue) return E_FAIL;
    *pValue = static_cast<int>(v_->readComponent(0, 0));
    return S_OK;
}
HRESULT ScalarImpl::SetBool(BOOL Value) {
    if (!v_) return E_FAIL;
    v_->writeComponent(0, 0, Value != 0 ? 1 : 0);
    return S_OK;
}
HRESULT ScalarImpl::GetBool(BOOL* pValue) {
    if (!v_ || !pValue) return E_FAIL;
    *pValue = v_->readComponent(0, 0) != 0 ? TRUE : FALSE;
    return S_OK;
}

HRESULT VectorImpl::SetFloatVector(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int c = 0; c < v_->decl.columns; ++c) v_->writeComponent(0, c, pData[c]);
    return S_OK;
}
HRESULT VectorImpl::GetFloatVector(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int c = 0; c < v_->decl.columns; ++c) pData[c] = static_cast<float>(v_->readComponent(0, c));
    return S_OK;
}
HRESULT VectorImpl::SetIntVector(int* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int c = 0; c < v_->decl.columns; ++c) v_->writeComponent(0, c, pData[c]);
    return S_OK;
}
HRESULT VectorImpl::GetIntVector(int* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int c = 0; c < v_->decl.columns; ++c) pData[c] = static_cast<int>(v_->readComponent(0, c));
    return S_OK;
}

// pData is a 4 x 4 row-major float matrix (D3DXMATRIX); the variable takes its top-left R x C.
HRESULT MatrixImpl::SetMatrix(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) v_->writeComponent(r, c, pData[r * 4 + c]);
    return S_OK;
}
HRESULT MatrixImpl::GetMatrix(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int i = 0; i < 16; ++i) pData[i] = 0;
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) pData[r * 4 + c] = static_cast<float>(v_->readComponent(r, c));
    return S_OK;
}
HRESULT MatrixImpl::SetMatrixTranspose(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) v_->writeComponent(r, c, pData[c * 4 + r]);
    return S_OK;
}
HRESULT MatrixImpl::GetMatrixTranspose(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    for (int i = 0; i < 16; ++i) pData[i] = 0;
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) pData[c * 4 + r] = static_cast<float>(v_->readComponent(r, c));
    return S_OK;
}

HRESULT ShaderResourceImpl::SetResource(ID3D10ShaderResourceView* pResource) {
    if (!v_) return E_FAIL;
    if (pResource) pResource->AddRef();
    if (v_->view) v_->view->Release();
    v_->view = pResource;
    return S_OK;
}
HRESULT ShaderResourceImpl::GetResource(ID3D10ShaderResourceView** ppResource) {
    if (!v_ || !ppResource) return E_FAIL;
    if (v_->view) v_->view->AddRef();
    *ppResource = v_->view;
    return S_OK;
}

// ---- passes ----------------------------------------------------------------------------------------

HRESULT Pass::GetDesc(D3D10_PASS_DESC* pDesc) {
    if (!effect || !pDesc) return E_FAIL;
    *pDesc = D3D10_PASS_DESC{};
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
        std::fprintf(stderr, "ID3D10EffectPass::Apply: Flags must be 0\n");
        return E_INVALIDARG;
    }
    ID3D10Device* device = effect->device();
    if (!gl::makeContextCurrent(device)) return E_FAIL;
    gl::setProgramPipeline(device, pipeline);
    for (int index : cbuffers) {
        ConstantBuffer& cb = effect->cbuffer(index);
        if (cb.dirty) {
            glNamedBufferSubData(cb.buffer, 0, cb.glSize, cb.image.data());
            cb.dirty = false;
        }
        gl::setUniformBuffer(device, cb.binding, cb.buffer);
    }
    for (const PassTexture& t : textures) {
        gl::setShaderResource(device, t.unit, effect->variable(t.texture).view);
        gl::setSampler(device, t.unit, t.sampler >= 0 ? effect->sampler(t.sampler) : 0);
    }
    const ParsedEffect& parsed = effect->build().parsed;
    if (decl.blend.set) {
        gl::setBlendState(device, blend >= 0 ? &parsed.blends[static_cast<size_t>(blend)].desc : nullptr,
                          decl.blendFactor, decl.sampleMask);
    }
    if (decl.depthStencil.set) {
        gl::setDepthStencilState(
            device, depthStencil >= 0 ? &parsed.depthStencils[static_cast<size_t>(depthStencil)].desc : nullptr,
            decl.stencilRef);
    }
    if (decl.rasterizer.set) {
        gl::setRasterizerState(
            device, rasterizer >= 0 ? &parsed.rasterizers[static_cast<size_t>(rasterizer)].desc : nullptr);
    }
    return S_OK;
}

ID3D10EffectPass* Technique::GetPassByIndex(UINT Index) {
    if (!effect || Index >= passes.size()) return &invalidPass();
    return passes[Index].get();
}
ID3D10EffectPass* Technique::GetPassByName(LPCSTR Name) {
    if (effect && Name) {
        for (auto& p : passes) {
            if (p->decl.name == Name) return p.get();
        }
    }
    return &invalidPass();
}

// ---- effect construction ---------------------------------------------------------------------------

bool Effect::initialize(std::vector<Diagnostic>& diagnostics) {
    if (!createPrograms(diagnostics)) return false;
    createVariables();
    createSamplers();
    createPasses();
    return true;
}

bool Effect::createPrograms(std::vector<Diagnostic>& diagnostics) {
    bool ok = true;
    for (const CompiledShader& shader : build_.shaders) {
        const char* source = shader.glsl.c_str();
        GLuint program = glCreateShaderProgramv(shader.vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, 1, &source);
        programs_.push_back(program);
        GLint linked = GL_FALSE;
        if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            std::string log;
            if (program != 0) {
                GLint length = 0;
                glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
                log.resize(static_cast<size_t>(std::max(length, 1)));
                glGetProgramInfoLog(program, length, nullptr, &log[0]);
                log.resize(std::strlen(log.c_str()));
            }
            SourcePos pos;
            for (const TechniqueDecl& t : build_.parsed.techniques) {
                for (const PassDecl& p : t.passes) {
                    const ShaderBinding& b = shader.vertex ? p.vertexShader : p.pixelShader;
                    if (b.entryPoint == shader.entryPoint && pos.line == 0) pos = b.pos;
                }
            }
            diagnostics.push_back(Diagnostic{pos, "X3000", "the GL program of '" + shader.entryPoint +
                                                                "' does not link: " + log});
            ok = false;
        }
    }
    return ok;
}

void Effect::createVariables() {
    const ParsedEffect& parsed = build_.parsed;
    // Buffer sizes from what the shaders reflect.
    for (size_t i = 0; i < parsed.cbuffers.size(); ++i) {
        ConstantBuffer cb;
        cb.name = parsed.cbuffers[i];
        cb.binding = static_cast<UINT>(i);
        for (const CompiledShader& s : build_.shaders) {
            for (const UniformBlock& b : s.blocks) {
                if (b.name == cb.name) cb.glSize = std::max(cb.glSize, b.size);
            }
        }
        cb.image.assign(cb.glSize, 0);
        cbuffers_.push_back(std::move(cb));
    }
    auto cbufferIndex = [&](const std::string& name) {
        for (size_t i = 0; i < cbuffers_.size(); ++i) {
            if (cbuffers_[i].name == name) return static_cast<int>(i);
        }
        return -1;
    };
    for (const NumericVariable& n : parsed.numerics) {
        auto v = std::make_unique<Variable>();
        v->effect = this;
        v->name = n.name;
        v->decl = n;
        v->kind = n.isMatrix ? VariableKind::Matrix : n.isVector ? VariableKind::Vector : VariableKind::Scalar;
        v->cbuffer = cbufferIndex(n.cbuffer);
        bool reflected = false;
        for (const CompiledShader& s : build_.shaders) {
            for (const UniformBlock& b : s.blocks) {
                if (b.name != n.cbuffer) continue;
                for (const UniformMember& m : b.members) {
                    if (m.name != n.name || reflected) continue;
                    reflected = true;
                    v->offset = m.offset;
                    if (n.isMatrix) {
                        v->matrixStride = m.matrixStride;
                        v->columnWise = m.spirvRowMajor;
                    }
                }
            }
        }
        ConstantBuffer& cb = cbuffers_[static_cast<size_t>(v->cbuffer)];
        if (!reflected) {
            // No shader reads it: it still keeps its value, past the end of what is uploaded.
            v->offset = static_cast<UINT>((cb.image.size() + 15) / 16 * 16);
            v->matrixStride = 16;
            cb.image.resize(v->offset + 64, 0);
        }
        switch (v->kind) {
        case VariableKind::Scalar: v->scalar = std::make_unique<ScalarImpl>(v.get()); break;
        case VariableKind::Vector: v->vector = std::make_unique<VectorImpl>(v.get()); break;
        default: v->matrix = std::make_unique<MatrixImpl>(v.get()); break;
        }
        // Initial values from the file.
        if (!n.initialValue.empty()) {
            for (int r = 0; r < n.rows; ++r)
                for (int c = 0; c < n.columns; ++c)
                    v->writeComponent(r, c, n.initialValue[static_cast<size_t>(r * n.columns + c)]);
        }
        variables_.push_back(std::move(v));
    }
    for (const TextureVariable& t : parsed.textures) {
        auto v = std::make_unique<Variable>();
        v->effect = this;
        v->name = t.name;
        v->kind = VariableKind::Texture;
        v->shaderResource = std::make_unique<ShaderResourceImpl>(v.get());
        variables_.push_back(std::move(v));
    }
    // Samplers and state objects are variables too; they answer none of the typed interfaces.
    auto addObject = [&](const std::string& name) {
        auto v = std::make_unique<Variable>();
        v->effect = this;
        v->name = name;
        v->kind = VariableKind::Object;
        v->object = std::make_unique<ObjectImpl>(v.get());
        variables_.push_back(std::move(v));
    };
    for (const SamplerObject& s : parsed.samplers) addObject(s.name);
    for (const BlendObject& s : parsed.blends) addObject(s.name);
    for (const DepthStencilObject& s : parsed.depthStencils) addObject(s.name);
    for (const RasterizerObject& s : parsed.rasterizers) addObject(s.name);

    for (ConstantBuffer& cb : cbuffers_) {
        if (cb.glSize == 0) continue;
        glCreateBuffers(1, &cb.buffer);
        glNamedBufferData(cb.buffer, cb.glSize, cb.image.data(), GL_DYNAMIC_DRAW);
        cb.dirty = false;
    }
}

GLenum glAddress(D3D10_TEXTURE_ADDRESS_MODE mode) {
    switch (mode) {
    case D3D10_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
    case D3D10_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D10_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3D10_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
    }
}

void Effect::createSamplers() {
    for (const SamplerObject& s : build_.parsed.samplers) {
        const D3D10_SAMPLER_DESC& d = s.desc;
        GLuint sampler = 0;
        glCreateSamplers(1, &sampler);
        // D3D10_FILTER bits: 0x1 mip linear, 0x4 mag linear, 0x10 min linear, 0x40 anisotropic,
        // 0x80 comparison.
        bool mipLinear = (d.Filter & 0x1) != 0;
        bool magLinear = (d.Filter & 0x4) != 0;
        bool minLinear = (d.Filter & 0x10) != 0;
        GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddress(d.AddressU)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddress(d.AddressV)));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(glAddress(d.AddressW)));
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, d.MipLODBias);
        glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, d.MinLOD);
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, d.MaxLOD);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, d.BorderColor);
        if ((d.Filter & 0x80) != 0) {
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, static_cast<GLint>(gl::glCompare(d.ComparisonFunc)));
        }
        if ((d.Filter & 0x40) != 0 && epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(d.MaxAnisotropy));
        }
        samplers_.push_back(sampler);
    }
}

void Effect::createPasses() {
    const ParsedEffect& parsed = build_.parsed;
    auto indexOf = [](const auto& list, const std::string& name) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].name == name) return static_cast<int>(i);
        }
        return -1;
    };
    auto variableIndex = [&](const std::string& name) {
        for (size_t i = 0; i < variables_.size(); ++i) {
            if (variables_[i]->kind == VariableKind::Texture && variables_[i]->name == name) return static_cast<int>(i);
        }
        return -1;
    };
    for (size_t t = 0; t < parsed.techniques.size(); ++t) {
        auto technique = std::make_unique<Technique>();
        technique->effect = this;
        technique->name = parsed.techniques[t].name;
        for (size_t p = 0; p < parsed.techniques[t].passes.size(); ++p) {
            auto pass = std::make_unique<Pass>();
            pass->effect = this;
            pass->decl = parsed.techniques[t].passes[p];
            const EffectBuild::PassShaders& shaders = build_.passShaders[t][p];
            glCreateProgramPipelines(1, &pass->pipeline);
            std::vector<const CompiledShader*> stages;
            if (shaders.vertexShader >= 0) {
                glUseProgramStages(pass->pipeline, GL_VERTEX_SHADER_BIT, programs_[static_cast<size_t>(shaders.vertexShader)]);
                stages.push_back(&build_.shaders[static_cast<size_t>(shaders.vertexShader)]);
            }
            if (shaders.pixelShader >= 0) {
                glUseProgramStages(pass->pipeline, GL_FRAGMENT_SHADER_BIT, programs_[static_cast<size_t>(shaders.pixelShader)]);
                stages.push_back(&build_.shaders[static_cast<size_t>(shaders.pixelShader)]);
            }
            // Input signature of the vertex shader, in the layout effect_binding.h fixes.
            std::vector<gl::InputSignatureElement> inputs;
            if (!stages.empty()) inputs = stages[0]->inputs;
            gl::InputSignatureHeader header{gl::kInputSignatureMagic, static_cast<UINT>(inputs.size())};
            pass->signature.resize(sizeof(header) + inputs.size() * sizeof(gl::InputSignatureElement));
            std::memcpy(pass->signature.data(), &header, sizeof(header));
            if (!inputs.empty()) {
                std::memcpy(pass->signature.data() + sizeof(header), inputs.data(),
                            inputs.size() * sizeof(gl::InputSignatureElement));
            }
            for (const CompiledShader* s : stages) {
                for (const UniformBlock& b : s->blocks) {
                    int index = static_cast<int>(b.binding);
                    if (cbuffers_[static_cast<size_t>(index)].buffer != 0 &&
                        std::find(pass->cbuffers.begin(), pass->cbuffers.end(), index) == pass->cbuffers.end())
                        pass->cbuffers.push_back(index);
                }
                for (const CombinedSampler& c : s->samplers) {
                    bool known = false;
                    for (const PassTexture& pt : pass->textures) known = known || pt.unit == c.unit;
                    if (known) continue;
                    PassTexture pt;
                    pt.unit = c.unit;
                    pt.texture = variableIndex(c.texture);
                    pt.sampler = c.sampler.empty() ? -1 : indexOf(parsed.samplers, c.sampler);
                    if (pt.texture >= 0) pass->textures.push_back(pt);
                    if (std::find(usedUnits_.begin(), usedUnits_.end(), c.unit) == usedUnits_.end())
                        usedUnits_.push_back(c.unit);
                }
            }
            if (!pass->decl.blend.name.empty()) pass->blend = indexOf(parsed.blends, pass->decl.blend.name);
            if (!pass->decl.depthStencil.name.empty())
                pass->depthStencil = indexOf(parsed.depthStencils, pass->decl.depthStencil.name);
            if (!pass->decl.rasterizer.name.empty())
                pass->rasterizer = indexOf(parsed.rasterizers, pass->decl.rasterizer.name);
            technique->passes.push_back(std::move(pass));
        }
        techniques_.push_back(std::move(technique));
    }
}

Effect::~Effect() {
    for (auto& v : variables_) {
        if (v->view) v->view->Release();
    }
    if (!gl::makeContextCurrent(device_)) {
        // No GL context any more: the GL objects went with it.
        device_->Release();
        return;
    }
    // Nothing of ours stays bound on the device: the device's own record of its bindings is
    // told before the GL names are deleted (and may be reused).
    GLint boundPipeline = 0;
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &boundPipeline);
    for (auto& t : techniques_) {
        for (auto& p : t->passes) {
            if (p->pipeline != 0 && static_cast<GLuint>(boundPipeline) == p->pipeline) {
                gl::setProgramPipeline(device_, 0);
            }
        }
    }
    for (ConstantBuffer& cb : cbuffers_) {
        if (cb.buffer == 0) continue;
        GLint bound = 0;
        glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, cb.binding, &bound);
        if (static_cast<GLuint>(bound) == cb.buffer) gl::setUniformBuffer(device_, cb.binding, 0);
    }
    for (UINT unit : usedUnits_) gl::setSampler(device_, unit, 0);
    for (auto& t : techniques_) {
        for (auto& p : t->passes) {
            if (p->pipeline != 0) glDeleteProgramPipelines(1, &p->pipeline);
        }
    }
    for (GLuint program : programs_) {
        if (program != 0) glDeleteProgram(program);
    }
    for (GLuint sampler : samplers_) glDeleteSamplers(1, &sampler);
    for (ConstantBuffer& cb : cbuffers_) {
        if (cb.buffer != 0) glDeleteBuffers(1, &cb.buffer);
    }
    device_->Release();
}

}  // namespace

HRESULT createEffect(ID3D10Device* device, EffectBuild&& build, ID3D10Effect** ppEffect,
                     std::vector<Diagnostic>& diagnostics) {
    if (!gl::makeContextCurrent(device)) {
        std::fprintf(stderr, "D3DX10CreateEffectFromFileA: the device has no GL context\n");
        return E_FAIL;
    }
    auto* effect = new Effect(device, std::move(build));
    if (!effect->initialize(diagnostics)) {
        effect->Release();
        return E_FAIL;
    }
    *ppEffect = effect;
    return S_OK;
}

}  // namespace platform::fx
