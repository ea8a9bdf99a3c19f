/*
 * Moves values between the caller's data and the CPU images of the constant buffers. The typed
 * calls pass through writeArray and readArray to the Variable behind the facade, with strides
 * describing the caller's layout, while the raw calls copy bytes unconverted. Component writes and
 * raw writes mark the buffer dirty; a texture variable holds a view instead and uses no buffer
 * here. A facade without a variable answers E_FAIL, or leads on to another invalid facade.
 */
#include "platform/d3dx10/core/variables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::fx {

// ---- variable storage ------------------------------------------------------------------------------

namespace {

// One 4-byte component of a constant buffer image.
template <class T>
void store(unsigned char* at, T value) {
    static_assert(sizeof value == 4);
    // memcpy works at any byte position and avoids reading or writing the bytes through a pointer
    // of another type.
    std::memcpy(at, &value, 4);
}

template <class T>
T load(const unsigned char* at) {
    T value;
    std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

// A double holds every float and 32-bit integer exactly, so one path serves all types. The
// fraction is dropped for integers: 2.7 is stored as 2 in an Int.
void Variable::writeComponent(int row, int column, double value) {
    ConstantBuffer& cb = buffer();
    unsigned char* at = cb.image.data() + componentOffset(row, column);
    switch (decl.type) {
    case ScalarType::Float: store(at, static_cast<float>(value)); break;
    case ScalarType::Int: store(at, static_cast<int32_t>(value)); break;
    // Converting a negative double to unsigned is undefined in C++, so -3 is stored as 0.
    case ScalarType::Uint: store(at, value <= 0 ? 0u : static_cast<uint32_t>(value)); break;
    case ScalarType::Bool: store(at, value != 0 ? 1u : 0u); break;
    }
    cb.dirty = true;
}

double Variable::readComponent(int row, int column) const {
    const unsigned char* at = buffer().image.data() + componentOffset(row, column);
    switch (decl.type) {
    case ScalarType::Float: return load<float>(at);
    case ScalarType::Int: return load<int32_t>(at);
    case ScalarType::Uint: return load<uint32_t>(at);
    // Raw writes can leave any bit pattern here, so each nonzero one reads as 1.
    case ScalarType::Bool: return load<uint32_t>(at) != 0 ? 1.0 : 0.0;
    }
    return 0;
}

// ---- variable facades ----------------------------------------------------------------------------

template <class Iface>
HRESULT VariableFacade<Iface>::GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) {
    if (!v_ || !pDesc) return E_FAIL;
    *pDesc = D3D10_EFFECT_VARIABLE_DESC{};
    pDesc->Name = v_->name.c_str();
    pDesc->BufferOffset =
        v_->kind == VariableKind::Texture || v_->kind == VariableKind::Object ? 0 : v_->offset;
    return S_OK;
}
// The variable's facade of the asked kind, or that kind's invalid object.
template <class Impl>
Impl* facadeOf(Variable* v, VariableKind kind, std::unique_ptr<Impl> Variable::*facade) {
    // A variable is given only the facade of its own kind, so the kind must match before the
    // member is used. AsMatrix on a vector therefore gives the invalid matrix, not a null pointer.
    return v && v->kind == kind ? (v->*facade).get() : &invalid<Impl>();
}

template <class Iface>
ID3D10EffectScalarVariable* VariableFacade<Iface>::AsScalar() {
    return facadeOf(v_, VariableKind::Scalar, &Variable::scalar);
}
template <class Iface>
ID3D10EffectVectorVariable* VariableFacade<Iface>::AsVector() {
    return facadeOf(v_, VariableKind::Vector, &Variable::vector);
}
template <class Iface>
ID3D10EffectMatrixVariable* VariableFacade<Iface>::AsMatrix() {
    return facadeOf(v_, VariableKind::Matrix, &Variable::matrix);
}
template <class Iface>
ID3D10EffectShaderResourceVariable* VariableFacade<Iface>::AsShaderResource() {
    return facadeOf(v_, VariableKind::Texture, &Variable::shaderResource);
}
template <class Iface>
HRESULT VariableFacade<Iface>::SetRawValue(void* pData, UINT Offset, UINT ByteCount) {
    if (!v_ || v_->cbuffer < 0 || !pData) return E_FAIL;
    // The sum is made in 64 bits: in 32 bits, an Offset of 0xFFFFFFFC plus 8 would wrap to 4 and
    // pass the check.
    if (static_cast<UINT64>(Offset) + ByteCount > v_->byteSize()) return E_INVALIDARG;
    ConstantBuffer& cb = v_->buffer();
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

namespace {

// The typed calls: (r, c) of the variable is data[r * rowStride + c * columnStride] for the
// first `rows` rows (a vector has one). A read of a matrix clears the rest of the 4 x 4 first.
template <class T>
HRESULT writeArray(Variable* v, const T* data, int rows, int rowStride, int columnStride) {
    if (!v || !data) return E_FAIL;
    v->writeAll(data, rows, rowStride, columnStride);
    return S_OK;
}

template <class T>
HRESULT readArray(const Variable* v, T* data, int rows, int rowStride, int columnStride, bool matrix) {
    if (!v || !data) return E_FAIL;
    // The caller's array must have room for 16 elements, even when the variable is smaller.
    if (matrix) std::fill(data, data + 16, T{});
    v->readAll(data, rows, rowStride, columnStride);
    return S_OK;
}

// The argument is evaluated before writeArray or readArray can test v_, so a null variable has to
// be tolerated here; they then return E_FAIL.
int rowsOf(const Variable* v) { return v ? v->decl.rows : 0; }

}  // namespace

HRESULT ScalarImpl::SetFloat(float Value) { return writeArray(v_, &Value, 1, 0, 0); }
HRESULT ScalarImpl::GetFloat(float* pValue) { return readArray(v_, pValue, 1, 0, 0, false); }
HRESULT ScalarImpl::SetInt(int Value) { return writeArray(v_, &Value, 1, 0, 0); }
HRESULT ScalarImpl::GetInt(int* pValue) { return readArray(v_, pValue, 1, 0, 0, false); }
HRESULT ScalarImpl::SetBool(BOOL Value) {
    int flag = Value != 0 ? 1 : 0;
    return writeArray(v_, &flag, 1, 0, 0);
}
HRESULT ScalarImpl::GetBool(BOOL* pValue) {
    // Read as a double so that a float of 0.5 counts as TRUE; as an int it would become 0. A null
    // pValue is passed on as null, which makes readArray fail before *pValue is written.
    double value = 0;
    HRESULT result = readArray(v_, pValue ? &value : nullptr, 1, 0, 0, false);
    if (SUCCEEDED(result)) *pValue = value != 0 ? TRUE : FALSE;
    return result;
}

HRESULT VectorImpl::SetFloatVector(float* pData) { return writeArray(v_, pData, 1, 0, 1); }
HRESULT VectorImpl::GetFloatVector(float* pData) { return readArray(v_, pData, 1, 0, 1, false); }
HRESULT VectorImpl::SetIntVector(int* pData) { return writeArray(v_, pData, 1, 0, 1); }
HRESULT VectorImpl::GetIntVector(int* pData) { return readArray(v_, pData, 1, 0, 1, false); }

// pData is a 4 x 4 row-major float matrix (D3DXMATRIX); the variable takes its top-left R x C.
HRESULT MatrixImpl::SetMatrix(float* pData) { return writeArray(v_, pData, rowsOf(v_), 4, 1); }
HRESULT MatrixImpl::GetMatrix(float* pData) { return readArray(v_, pData, rowsOf(v_), 4, 1, true); }
// Swapping the strides transposes: component (0, 1) comes from pData[4] here, but from pData[1] in
// SetMatrix.
HRESULT MatrixImpl::SetMatrixTranspose(float* pData) { return writeArray(v_, pData, rowsOf(v_), 1, 4); }
HRESULT MatrixImpl::GetMatrixTranspose(float* pData) { return readArray(v_, pData, rowsOf(v_), 1, 4, true); }

HRESULT ShaderResourceImpl::SetResource(ID3D10ShaderResourceView* pResource) {
    if (!v_) return E_FAIL;
    v_->view.assign(pResource);
    return S_OK;
}
HRESULT ShaderResourceImpl::GetResource(ID3D10ShaderResourceView** ppResource) {
    if (!v_ || !ppResource) return E_FAIL;
    // The caller gets its own reference to release. With no view set, the result is null and still
    // S_OK.
    if (v_->view) v_->view->AddRef();
    *ppResource = v_->view.get();
    return S_OK;
}

// The facade templates are used only through these interfaces.
template class VariableFacade<ID3D10EffectVariable>;
// The member definitions are in this file, so other files can link only to the instantiations
// listed here.
template class VariableFacade<ID3D10EffectScalarVariable>;
template class VariableFacade<ID3D10EffectVectorVariable>;
template class VariableFacade<ID3D10EffectMatrixVariable>;
template class VariableFacade<ID3D10EffectShaderResourceVariable>;

}  // namespace platform::fx
