// Shader-compiler declarations of Direct3D 10 that the program and the effect framework use:
// the compile flags, preprocessor macros, the include handler interface and the register
// component types of shader signatures. Values are the documented ones.
#pragma once

#include <windows.h>

// Compile flags (the HLSLFlags of D3DX10CreateEffectFromFileA).
#define D3D10_SHADER_DEBUG (1 << 0)
#define D3D10_SHADER_SKIP_VALIDATION (1 << 1)
#define D3D10_SHADER_SKIP_OPTIMIZATION (1 << 2)
#define D3D10_SHADER_PACK_MATRIX_ROW_MAJOR (1 << 3)
#define D3D10_SHADER_PACK_MATRIX_COLUMN_MAJOR (1 << 4)
#define D3D10_SHADER_PARTIAL_PRECISION (1 << 5)
#define D3D10_SHADER_FORCE_VS_SOFTWARE_NO_OPT (1 << 6)
#define D3D10_SHADER_FORCE_PS_SOFTWARE_NO_OPT (1 << 7)
#define D3D10_SHADER_NO_PRESHADER (1 << 8)
#define D3D10_SHADER_AVOID_FLOW_CONTROL (1 << 9)
#define D3D10_SHADER_PREFER_FLOW_CONTROL (1 << 10)
#define D3D10_SHADER_ENABLE_STRICTNESS (1 << 11)
#define D3D10_SHADER_ENABLE_BACKWARDS_COMPATIBILITY (1 << 12)
#define D3D10_SHADER_IEEE_STRICTNESS (1 << 13)
#define D3D10_SHADER_OPTIMIZATION_LEVEL0 (1 << 14)
#define D3D10_SHADER_OPTIMIZATION_LEVEL1 0
#define D3D10_SHADER_OPTIMIZATION_LEVEL2 ((1 << 14) | (1 << 15))
#define D3D10_SHADER_OPTIMIZATION_LEVEL3 (1 << 15)
#define D3D10_SHADER_WARNINGS_ARE_ERRORS (1 << 18)

// One preprocessor definition; an array of them ends with an entry whose Name is null.
struct D3D10_SHADER_MACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
typedef D3D10_SHADER_MACRO* LPD3D10_SHADER_MACRO;

enum D3D10_INCLUDE_TYPE {
    D3D10_INCLUDE_LOCAL = 0,
    D3D10_INCLUDE_SYSTEM = 1,
};

// Include handler: opens the files named by #include. Not reference counted.
struct ID3D10Include {
    virtual HRESULT STDMETHODCALLTYPE Open(D3D10_INCLUDE_TYPE IncludeType, LPCSTR pFileName,
                                           LPCVOID pParentData, LPCVOID* ppData, UINT* pBytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(LPCVOID pData) = 0;

protected:
    ~ID3D10Include() = default;
};
typedef ID3D10Include* LPD3D10INCLUDE;

// Component type of one element of a shader input or output signature.
enum D3D10_REGISTER_COMPONENT_TYPE {
    D3D10_REGISTER_COMPONENT_UNKNOWN = 0,
    D3D10_REGISTER_COMPONENT_UINT32 = 1,
    D3D10_REGISTER_COMPONENT_SINT32 = 2,
    D3D10_REGISTER_COMPONENT_FLOAT32 = 3,
};
