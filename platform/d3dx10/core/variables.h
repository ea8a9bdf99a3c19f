// The effect's variables: numeric ones live in one CPU image per constant buffer, laid out as
// the compiled shaders reflect it, and a setter writes the image and marks the buffer dirty
// (Apply uploads it); texture variables hold a view. Each variable answers through a facade
// per interface; the facade of a null variable is the invalid object, whose calls return
// E_FAIL.
#pragma once

#include <d3d10effect.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/com_ref.h"
#include "platform/d3dx10/core/system_interface.h"
#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

struct Variable;

enum class VariableKind { Scalar, Vector, Matrix, Texture, Object };

// The facade of one variable under one interface; v_ null makes it the invalid object.
template <class Iface>
class VariableFacade : public SystemInterface<Iface> {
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

// A constant buffer's CPU image; the device's buffer belongs to the effect's backend, which
// uploads the first `size` bytes (what the shaders read; 0 when no shader reads the buffer)
// when the image is dirty.
struct ConstantBuffer {
    std::string name;
    UINT binding = 0;
    std::vector<unsigned char> image;
    UINT size = 0;
    bool dirty = true;
};

struct Variable {
    std::vector<ConstantBuffer>* cbuffers = nullptr;  // the effect's
    VariableKind kind = VariableKind::Object;
    std::string name;
    // Numeric variables.
    NumericVariable decl;
    int cbuffer = -1;
    UINT offset = 0;
    UINT matrixStride = 16;
    bool columnWise = true;  // matrix stored column by column (see UniformMember)
    // Textures.
    ComRef<ID3D10ShaderResourceView> view;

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
    ConstantBuffer& buffer() const { return (*cbuffers)[static_cast<size_t>(cbuffer)]; }
    void writeComponent(int row, int column, double value);
    double readComponent(int row, int column) const;
    // Components (r, c) for r < rows and c < the variable's columns, from or to
    // data[r * rowStride + c * columnStride].
    template <class T>
    void writeAll(const T* data, int rows, int rowStride, int columnStride) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < decl.columns; ++c)
                writeComponent(r, c, data[r * rowStride + c * columnStride]);
    }
    template <class T>
    void readAll(T* data, int rows, int rowStride, int columnStride) const {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < decl.columns; ++c)
                data[r * rowStride + c * columnStride] = static_cast<T>(readComponent(r, c));
    }
};

// The invalid object of a facade type: what a name that does not exist, or As... of the wrong
// kind, returns.
template <class Impl>
Impl& invalid() {
    static Impl object(nullptr);
    return object;
}

}  // namespace platform::fx
