// The effect interfaces as the platform declares them. The layer's own headers (Linux) declare
// just the methods the program uses; the system's d3d10effect.h (Windows) declares the whole
// Direct3D 10 effect interface. The effect's classes derive from SystemInterface<Iface>, which
// is Iface itself on Linux and, on Windows, Iface with every method the effect does not support
// implemented as a loud failure: one line on stderr naming the call, and E_NOTIMPL or null.
#pragma once

#include <d3d10.h>
#include <d3d10effect.h>

#ifndef _WIN32

namespace platform::fx {
// An alias adds no class of its own: SystemInterface<ID3D10EffectPass> and ID3D10EffectPass are
// the same type here, and the overrides in the effect's classes bind directly to the interface's
// declarations.
template <class Iface>
using SystemInterface = Iface;
}  // namespace platform::fx

#else

#include "platform/common/report.h"

namespace platform::fx {

// Reports the unsupported call; `result` is what it returns.
template <class T>
T unsupported(const char* call, T result) {
    // Callers name T explicitly, so that a nullptr argument becomes the exact interface pointer
    // type their method returns. The call's own arguments never get here, which means output
    // parameters are left as the caller had them.
    reportError(call, "not supported by this effect framework");
    return result;
}

// Declared without a definition on purpose of the compiler: deriving from SystemInterface of an
// interface that has no specialization below fails to build, instead of yielding a class with some
// methods left unanswered.
template <class Iface>
class SystemInterface;

// The methods every variable interface has and the effect does not support.
#define MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(Iface)                                                      \
    ID3D10EffectType* STDMETHODCALLTYPE GetType() override {                                               \
        return unsupported<ID3D10EffectType*>(#Iface "::GetType", nullptr);                                \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByIndex(UINT) override {                          \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetAnnotationByIndex", nullptr);               \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByName(const char*) override {                    \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetAnnotationByName", nullptr);                \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetMemberByIndex(UINT) override {                              \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetMemberByIndex", nullptr);                   \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetMemberByName(const char*) override {                        \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetMemberByName", nullptr);                    \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetMemberBySemantic(const char*) override {                    \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetMemberBySemantic", nullptr);                \
    }                                                                                                      \
    ID3D10EffectVariable* STDMETHODCALLTYPE GetElement(UINT) override {                                    \
        return unsupported<ID3D10EffectVariable*>(#Iface "::GetElement", nullptr);                         \
    }                                                                                                      \
    ID3D10EffectConstantBuffer* STDMETHODCALLTYPE GetParentConstantBuffer() override {                     \
        return unsupported<ID3D10EffectConstantBuffer*>(#Iface "::GetParentConstantBuffer", nullptr);      \
    }                                                                                                      \
    ID3D10EffectStringVariable* STDMETHODCALLTYPE AsString() override {                                    \
        return unsupported<ID3D10EffectStringVariable*>(#Iface "::AsString", nullptr);                     \
    }                                                                                                      \
    ID3D10EffectRenderTargetViewVariable* STDMETHODCALLTYPE AsRenderTargetView() override {                \
        return unsupported<ID3D10EffectRenderTargetViewVariable*>(#Iface "::AsRenderTargetView", nullptr); \
    }                                                                                                      \
    ID3D10EffectDepthStencilViewVariable* STDMETHODCALLTYPE AsDepthStencilView() override {                \
        return unsupported<ID3D10EffectDepthStencilViewVariable*>(#Iface "::AsDepthStencilView", nullptr); \
    }                                                                                                      \
    ID3D10EffectConstantBuffer* STDMETHODCALLTYPE AsConstantBuffer() override {                            \
        return unsupported<ID3D10EffectConstantBuffer*>(#Iface "::AsConstantBuffer", nullptr);             \
    }                                                                                                      \
    ID3D10EffectShaderVariable* STDMETHODCALLTYPE AsShader() override {                                    \
        return unsupported<ID3D10EffectShaderVariable*>(#Iface "::AsShader", nullptr);                     \
    }                                                                                                      \
    ID3D10EffectBlendVariable* STDMETHODCALLTYPE AsBlend() override {                                      \
        return unsupported<ID3D10EffectBlendVariable*>(#Iface "::AsBlend", nullptr);                       \
    }                                                                                                      \
    ID3D10EffectDepthStencilVariable* STDMETHODCALLTYPE AsDepthStencil() override {                        \
        return unsupported<ID3D10EffectDepthStencilVariable*>(#Iface "::AsDepthStencil", nullptr);         \
    }                                                                                                      \
    ID3D10EffectRasterizerVariable* STDMETHODCALLTYPE AsRasterizer() override {                            \
        return unsupported<ID3D10EffectRasterizerVariable*>(#Iface "::AsRasterizer", nullptr);             \
    }                                                                                                      \
    ID3D10EffectSamplerVariable* STDMETHODCALLTYPE AsSampler() override {                                  \
        return unsupported<ID3D10EffectSamplerVariable*>(#Iface "::AsSampler", nullptr);                   \
    }

// Array forms of a typed variable's calls: the effect has no array variables.
#define MRTVIEWER_UNSUPPORTED_ARRAY(Iface, Name, T)                \
    HRESULT STDMETHODCALLTYPE Name(T, UINT, UINT) override {       \
        return unsupported<HRESULT>(#Iface "::" #Name, E_NOTIMPL); \
    }

// This class is still abstract. IsValid, GetDesc, the raw value calls and AsScalar, AsVector,
// AsMatrix and AsShaderResource are not in the macro; they are left to the facade that derives
// from it.
template <>
class SystemInterface<ID3D10EffectVariable> : public ID3D10EffectVariable {
public:
    // The macro turns its argument into text, so the report names the interface the call was made
    // on, here "ID3D10EffectVariable::GetType". It is repeated in each variable specialization
    // because the typed interfaces inherit ID3D10EffectVariable non-virtually: overrides in a
    // separate common base would belong to another copy of it and would not fill these slots.
    MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(ID3D10EffectVariable)
};

// The single-value calls, such as SetFloat and GetBool, stay pure here and are implemented by
// ScalarImpl; only the array forms are answered in this class.
template <>
class SystemInterface<ID3D10EffectScalarVariable> : public ID3D10EffectScalarVariable {
public:
    // The array macro's last argument is the type of the data pointer. SetFloatArray with float*
    // becomes SetFloatArray(float*, UINT, UINT), which reports
    // "ID3D10EffectScalarVariable::SetFloatArray" and returns E_NOTIMPL. As the methods are marked
    // override, a name or type that does not match the system header stops the build.
    MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(ID3D10EffectScalarVariable)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, SetFloatArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, GetFloatArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, SetIntArray, int*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, GetIntArray, int*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, SetBoolArray, BOOL*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectScalarVariable, GetBoolArray, BOOL*)
};

// Float and int vectors are supported through VectorImpl; bool vectors are not, neither singly nor
// as arrays.
template <>
class SystemInterface<ID3D10EffectVectorVariable> : public ID3D10EffectVectorVariable {
public:
    MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(ID3D10EffectVectorVariable)
    HRESULT STDMETHODCALLTYPE SetBoolVector(BOOL*) override {
        // Written out by hand because the call takes just a pointer, while the array macro
        // produces methods with two further UINT parameters.
        return unsupported<HRESULT>("ID3D10EffectVectorVariable::SetBoolVector", E_NOTIMPL);
    }
    // The caller's BOOLs are not written. E_NOTIMPL is a failure code, so a caller that tests the
    // result with FAILED will notice.
    HRESULT STDMETHODCALLTYPE GetBoolVector(BOOL*) override {
        return unsupported<HRESULT>("ID3D10EffectVectorVariable::GetBoolVector", E_NOTIMPL);
    }
    // These cover all six combinations of set and get with bool, int and float. The getters leave
    // the caller's array unwritten.
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, SetBoolVectorArray, BOOL*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, SetIntVectorArray, int*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, SetFloatVectorArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, GetBoolVectorArray, BOOL*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, GetIntVectorArray, int*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectVectorVariable, GetFloatVectorArray, float*)
};

// The four calls for one matrix, plain and transposed, stay pure here for MatrixImpl; the same
// four in array form are refused.
template <>
class SystemInterface<ID3D10EffectMatrixVariable> : public ID3D10EffectMatrixVariable {
public:
    MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(ID3D10EffectMatrixVariable)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectMatrixVariable, SetMatrixArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectMatrixVariable, GetMatrixArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectMatrixVariable, SetMatrixTransposeArray, float*)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectMatrixVariable, GetMatrixTransposeArray, float*)
};

// ShaderResourceImpl supplies SetResource and GetResource for a single view. The array forms do
// not touch the views passed in, so no reference is taken or released and a caller has none to
// give back.
template <>
class SystemInterface<ID3D10EffectShaderResourceVariable> : public ID3D10EffectShaderResourceVariable {
public:
    MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS(ID3D10EffectShaderResourceVariable)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectShaderResourceVariable, SetResourceArray,
                                ID3D10ShaderResourceView**)
    MRTVIEWER_UNSUPPORTED_ARRAY(ID3D10EffectShaderResourceVariable, GetResourceArray,
                                ID3D10ShaderResourceView**)
};

// A pass is not a variable: its interface does not derive from ID3D10EffectVariable, so the
// variable macro does not fit and the methods are written out. IsValid, GetDesc and Apply remain
// pure for Pass to implement.
template <>
class SystemInterface<ID3D10EffectPass> : public ID3D10EffectPass {
public:
    // The three shader queries leave the descriptor untouched, so its fields must not be read
    // after the E_NOTIMPL they return.
    HRESULT STDMETHODCALLTYPE GetVertexShaderDesc(D3D10_PASS_SHADER_DESC*) override {
        return unsupported<HRESULT>("ID3D10EffectPass::GetVertexShaderDesc", E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetGeometryShaderDesc(D3D10_PASS_SHADER_DESC*) override {
        return unsupported<HRESULT>("ID3D10EffectPass::GetGeometryShaderDesc", E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderDesc(D3D10_PASS_SHADER_DESC*) override {
        return unsupported<HRESULT>("ID3D10EffectPass::GetPixelShaderDesc", E_NOTIMPL);
    }
    // The result is a real null, unlike the lookups of techniques, passes and variables, which
    // return an invalid object. A caller cannot chain another call onto it without testing it
    // first.
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByIndex(UINT) override {
        return unsupported<ID3D10EffectVariable*>("ID3D10EffectPass::GetAnnotationByIndex", nullptr);
    }
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByName(const char*) override {
        return unsupported<ID3D10EffectVariable*>("ID3D10EffectPass::GetAnnotationByName", nullptr);
    }
    // The mask is not filled in, so it must not be used to save or restore device state after this
    // call.
    HRESULT STDMETHODCALLTYPE ComputeStateBlockMask(D3D10_STATE_BLOCK_MASK*) override {
        return unsupported<HRESULT>("ID3D10EffectPass::ComputeStateBlockMask", E_NOTIMPL);
    }
};

// Like a pass, a technique has its own root interface. IsValid, GetDesc and the two pass lookups
// remain for Technique; annotations and the state block mask are refused as they are for a pass.
template <>
class SystemInterface<ID3D10EffectTechnique> : public ID3D10EffectTechnique {
public:
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByIndex(UINT) override {
        return unsupported<ID3D10EffectVariable*>("ID3D10EffectTechnique::GetAnnotationByIndex", nullptr);
    }
    ID3D10EffectVariable* STDMETHODCALLTYPE GetAnnotationByName(const char*) override {
        return unsupported<ID3D10EffectVariable*>("ID3D10EffectTechnique::GetAnnotationByName", nullptr);
    }
    // This does not go through the technique's passes; it fails in the same way whether the
    // technique has any or not.
    HRESULT STDMETHODCALLTYPE ComputeStateBlockMask(D3D10_STATE_BLOCK_MASK*) override {
        return unsupported<HRESULT>("ID3D10EffectTechnique::ComputeStateBlockMask", E_NOTIMPL);
    }
};

// EffectCore derives from this through ComObject. Unlike passes and techniques, which the effect
// owns through unique_ptr, ID3D10Effect is a COM interface with IUnknown's methods, and those are
// not answered here.
template <>
class SystemInterface<ID3D10Effect> : public ID3D10Effect {
public:
    // Constant buffers are counted by EffectCore::GetDesc but cannot be fetched as objects. Their
    // contents are reached through the variables, by GetVariableByIndex or GetVariableByName.
    ID3D10EffectConstantBuffer* STDMETHODCALLTYPE GetConstantBufferByIndex(UINT) override {
        return unsupported<ID3D10EffectConstantBuffer*>("ID3D10Effect::GetConstantBufferByIndex", nullptr);
    }
    ID3D10EffectConstantBuffer* STDMETHODCALLTYPE GetConstantBufferByName(const char*) override {
        return unsupported<ID3D10EffectConstantBuffer*>("ID3D10Effect::GetConstantBufferByName", nullptr);
    }
    // Variables are found by name or index only; this returns null, not the invalid variable that
    // GetVariableByName gives for an unknown name.
    ID3D10EffectVariable* STDMETHODCALLTYPE GetVariableBySemantic(const char*) override {
        return unsupported<ID3D10EffectVariable*>("ID3D10Effect::GetVariableBySemantic", nullptr);
    }
    HRESULT STDMETHODCALLTYPE Optimize() override {
        return unsupported<HRESULT>("ID3D10Effect::Optimize", E_NOTIMPL);
    }
    // The one method in these specializations that answers without a report: Optimize is refused,
    // so FALSE is simply the correct state.
    BOOL STDMETHODCALLTYPE IsOptimized() override { return FALSE; }
};

#undef MRTVIEWER_UNSUPPORTED_VARIABLE_METHODS
#undef MRTVIEWER_UNSUPPORTED_ARRAY

}  // namespace platform::fx

#endif
