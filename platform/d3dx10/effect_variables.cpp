/*
 * Stores effect variable values as bytes in constant buffer images and implements the typed D3D10
 * interfaces that read and write them. The scalar, vector and matrix setters pass each component
 * as a double through writeComponent, which converts it to the declared type, and the getters come
 * back through readComponent. Raw access copies bytes to and from the same image, and both write
 * paths set the buffer's dirty flag. Shader resources bypass the image and hold a counted view
 * instead. Asking a facade for the wrong kind yields a shared placeholder built on a null
 * variable, so value calls on it return E_FAIL.
 */
#include "platform/d3dx10/effect_variables.h"

#include <cstdint>
#include <cstring>

namespace platform::fx {

// A function-local static, built on the first call and shared by every caller, so the reference
// stays usable but must not be deleted. The four functions below follow the same pattern.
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

// ---- variable storage ------------------------------------------------------------------------------

void Variable::writeComponent(int row, int column, double value) {
    // A double holds every float, int32 and uint32 exactly, so one parameter type serves all four
    // declared types without losing digits on the way in.
    ConstantBuffer& cb = buffer();
    UINT at = componentOffset(row, column);
    unsigned char* p = cb.image.data() + at;
    switch (decl.type) {
    case ScalarType::Float: {
        float f = static_cast<float>(value);
        std::memcpy(p, &f, 4);
        break;
    }
    case ScalarType::Int: {
        // The cast truncates toward zero: 2.7 is stored as 2 and -2.7 as -2.
        int32_t i = static_cast<int32_t>(value);
        std::memcpy(p, &i, 4);
        break;
    }
    case ScalarType::Uint: {
        // Negative input is clamped to 0, because converting a negative double to an unsigned type
        // is undefined; SetInt(-5) on a Uint variable stores 0.
        uint32_t u = value <= 0 ? 0u : static_cast<uint32_t>(value);
        std::memcpy(p, &u, 4);
        break;
    }
    case ScalarType::Bool: {
        // A bool takes four bytes in the image, not one, and is stored as exactly 0 or 1.
        uint32_t b = value != 0 ? 1u : 0u;
        std::memcpy(p, &b, 4);
        break;
    }
    }
    cb.dirty = true;
}

double Variable::readComponent(int row, int column) const {
    const ConstantBuffer& cb = buffer();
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
        // SetRawValue can leave any bit pattern here, so every nonzero value reads back as 1.0.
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
    // Textures and objects report offset 0, as their values do not live in a constant buffer.
    pDesc->BufferOffset = v_->kind == VariableKind::Texture || v_->kind == VariableKind::Object ? 0 : v_->offset;
    return S_OK;
}
template <class Iface>
ID3D10EffectScalarVariable* VariableFacade<Iface>::AsScalar() {
    // A kind mismatch gives the placeholder rather than null, so a chained AsScalar()->SetFloat(x)
    // returns E_FAIL instead of dereferencing null.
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
    // A negative cbuffer index means the variable has no buffer image to copy into.
    if (!v_ || v_->cbuffer < 0 || !pData) return E_FAIL;
    // The sum is taken in 64 bits, since in 32 bits Offset 0xFFFFFFF0 plus ByteCount 0x20 would
    // wrap to 0x10 and pass the check.
    if (static_cast<UINT64>(Offset) + ByteCount > v_->byteSize()) return E_INVALIDARG;
    ConstantBuffer& cb = v_->buffer();
    // Bytes go in unconverted, so the caller must supply the declared type and the buffer's own
    // layout.
    std::memcpy(cb.image.data() + v_->offset + Offset, pData, ByteCount);
    cb.dirty = true;
    return S_OK;
}
template <class Iface>
HRESULT VariableFacade<Iface>::GetRawValue(void* pData, UINT Offset, UINT ByteCount) {
    if (!v_ || v_->cbuffer < 0 || !pData) return E_FAIL;
    if (static_cast<UINT64>(Offset) + ByteCount > v_->byteSize()) return E_INVALIDARG;
    const ConstantBuffer& cb = v_->buffer();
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
    // Normalised before the write, so that a Float or Int variable also receives 1 when the caller
    // passes some other nonzero BOOL.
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
    // pData must hold at least decl.columns elements; the interface passes no length to check.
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
    // The stride is 4 whatever the variable's width: for a 3 x 3 variable, row 1 column 0 comes
    // from pData[4], not pData[3].
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) v_->writeComponent(r, c, pData[r * 4 + c]);
    return S_OK;
}
HRESULT MatrixImpl::GetMatrix(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    // Clears all 16 elements first, so those outside the variable's R x C come back as 0 instead
    // of the caller's old contents.
    for (int i = 0; i < 16; ++i) pData[i] = 0;
    for (int r = 0; r < v_->decl.rows; ++r)
        for (int c = 0; c < v_->decl.columns; ++c) pData[r * 4 + c] = static_cast<float>(v_->readComponent(r, c));
    return S_OK;
}
HRESULT MatrixImpl::SetMatrixTranspose(float* pData) {
    if (!v_ || !pData) return E_FAIL;
    // Loops over the variable's own shape and swaps the indices on the caller's side: component
    // (3, 1) is read from pData[1 * 4 + 3], which is pData[7].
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
    // AddRef comes before Release so that setting the view already held cannot destroy it in
    // between. A null pResource just clears the slot.
    if (pResource) pResource->AddRef();
    if (v_->view) v_->view->Release();
    v_->view = pResource;
    return S_OK;
}
HRESULT ShaderResourceImpl::GetResource(ID3D10ShaderResourceView** ppResource) {
    if (!v_ || !ppResource) return E_FAIL;
    // The caller receives its own reference and must release it; with nothing set, the result is
    // S_OK and a null pointer.
    if (v_->view) v_->view->AddRef();
    *ppResource = v_->view;
    return S_OK;
}

// The facade templates are used only through these interfaces.
template class VariableFacade<ID3D10EffectVariable>;
// The member bodies are in this .cpp, so other translation units link against these
// instantiations; a facade over a further interface needs its own line here.
template class VariableFacade<ID3D10EffectScalarVariable>;
template class VariableFacade<ID3D10EffectVectorVariable>;
template class VariableFacade<ID3D10EffectMatrixVariable>;
template class VariableFacade<ID3D10EffectShaderResourceVariable>;

}  // namespace platform::fx
