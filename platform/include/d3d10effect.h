// The Direct3D 10 effect interfaces the program uses: an effect with techniques, passes and typed
// variables. As in Direct3D 10, only ID3D10Effect is reference counted; its techniques, passes and
// variables belong to it, live as long as it does and are never released on their own.
//
// A technique, pass or variable that does not exist comes back as an invalid object (IsValid()
// returns FALSE, every setter returns E_FAIL and changes nothing), never as a null pointer. The
// same holds for As... on a variable of another kind (AsMatrix on a float, for instance).
//
// Only the methods below are provided; the rest of the Direct3D 10 effect interface (annotations,
// state-block masks, effect pools, string and state variables) is not part of this layer.
#pragma once

#include <windows.h>

struct ID3D10Device;
struct ID3D10ShaderResourceView;

// Effect pools are not supported: D3DX10CreateEffectFromFileA accepts only a null pool.
struct ID3D10EffectPool;

struct D3D10_EFFECT_DESC {
    BOOL IsChildEffect;
    UINT ConstantBuffers;
    UINT SharedConstantBuffers;
    UINT GlobalVariables;
    UINT SharedGlobalVariables;
    UINT Techniques;
};

struct D3D10_TECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
    UINT Annotations;
};

struct D3D10_PASS_DESC {
    LPCSTR Name;
    UINT Annotations;
    BYTE* pIAInputSignature;  // input signature of the pass's vertex shader
    SIZE_T IAInputSignatureSize;
    UINT StencilRef;
    UINT SampleMask;
    FLOAT BlendFactor[4];
};

struct D3D10_EFFECT_VARIABLE_DESC {
    LPCSTR Name;
    LPCSTR Semantic;
    UINT Flags;
    UINT Annotations;
    UINT BufferOffset;  // byte offset in its constant buffer (0 for textures)
    UINT ExplicitBindPoint;
};

struct ID3D10EffectScalarVariable;
struct ID3D10EffectVectorVariable;
struct ID3D10EffectMatrixVariable;
struct ID3D10EffectShaderResourceVariable;

struct ID3D10EffectVariable {
    virtual BOOL STDMETHODCALLTYPE IsValid() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D10_EFFECT_VARIABLE_DESC* pDesc) = 0;
    virtual ID3D10EffectScalarVariable* STDMETHODCALLTYPE AsScalar() = 0;
    virtual ID3D10EffectVectorVariable* STDMETHODCALLTYPE AsVector() = 0;
    virtual ID3D10EffectMatrixVariable* STDMETHODCALLTYPE AsMatrix() = 0;
    virtual ID3D10EffectShaderResourceVariable* STDMETHODCALLTYPE AsShaderResource() = 0;
    // Raw bytes of a numeric variable as it is packed in its constant buffer.
    virtual HRESULT STDMETHODCALLTYPE SetRawValue(void* pData, UINT Offset, UINT ByteCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRawValue(void* pData, UINT Offset, UINT ByteCount) = 0;

protected:
    ~ID3D10EffectVariable() = default;
};

// float, int, uint or bool; values are converted to the variable's own type.
struct ID3D10EffectScalarVariable : ID3D10EffectVariable {
    virtual HRESULT STDMETHODCALLTYPE SetFloat(float Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFloat(float* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInt(int Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInt(int* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBool(BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBool(BOOL* pValue) = 0;

protected:
    ~ID3D10EffectScalarVariable() = default;
};

// floatN, intN, uintN or boolN: the calls read or write N components.
struct ID3D10EffectVectorVariable : ID3D10EffectVariable {
    virtual HRESULT STDMETHODCALLTYPE SetFloatVector(float* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFloatVector(float* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIntVector(int* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIntVector(int* pData) = 0;

protected:
    ~ID3D10EffectVectorVariable() = default;
};

// floatRxC: pData is a 4 x 4 float matrix in the row-vector convention (D3DXMATRIX), of which
// the top-left R x C part is used. The variable is stored as the shader packs it.
struct ID3D10EffectMatrixVariable : ID3D10EffectVariable {
    virtual HRESULT STDMETHODCALLTYPE SetMatrix(float* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMatrix(float* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMatrixTranspose(float* pData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMatrixTranspose(float* pData) = 0;

protected:
    ~ID3D10EffectMatrixVariable() = default;
};

// Texture2D: the view is held (AddRef) until it is replaced or the effect is released.
struct ID3D10EffectShaderResourceVariable : ID3D10EffectVariable {
    virtual HRESULT STDMETHODCALLTYPE SetResource(ID3D10ShaderResourceView* pResource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResource(ID3D10ShaderResourceView** ppResource) = 0;

protected:
    ~ID3D10EffectShaderResourceVariable() = default;
};

struct ID3D10EffectPass {
    virtual BOOL STDMETHODCALLTYPE IsValid() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D10_PASS_DESC* pDesc) = 0;
    // Binds the pass's shaders, constant buffers (uploading changed values), textures, samplers
    // and the states it sets on the effect's device. Flags must be 0.
    virtual HRESULT STDMETHODCALLTYPE Apply(UINT Flags) = 0;

protected:
    ~ID3D10EffectPass() = default;
};

struct ID3D10EffectTechnique {
    virtual BOOL STDMETHODCALLTYPE IsValid() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D10_TECHNIQUE_DESC* pDesc) = 0;
    virtual ID3D10EffectPass* STDMETHODCALLTYPE GetPassByIndex(UINT Index) = 0;
    virtual ID3D10EffectPass* STDMETHODCALLTYPE GetPassByName(LPCSTR Name) = 0;

protected:
    ~ID3D10EffectTechnique() = default;
};

// The layer's own interface identifier for QueryInterface.
inline constexpr IID IID_ID3D10Effect = {
    0x8f3a2c61, 0x4d1e, 0x4b7a, {0x9c, 0x30, 0x5e, 0x11, 0xd0, 0x7a, 0x42, 0x10}};

struct ID3D10Effect : IUnknown {
    virtual BOOL STDMETHODCALLTYPE IsValid() = 0;
    virtual BOOL STDMETHODCALLTYPE IsPool() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3D10_EFFECT_DESC* pDesc) = 0;
    virtual ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByIndex(UINT Index) = 0;
    virtual ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableByName(LPCSTR Name) = 0;
    virtual ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByIndex(UINT Index) = 0;
    virtual ID3D10EffectTechnique* STDMETHODCALLTYPE GetTechniqueByName(LPCSTR Name) = 0;

protected:
    ~ID3D10Effect() = default;
};
