// D3DX10: the effect compiler entry point and the matrix helpers (d3dx10math.h).
//
// D3DX10CreateEffectFromFileA compiles an fx_4_0 effect source file. The layer reads the effect
// constructs itself (techniques, passes, state blocks, globals with initial values) and compiles
// the remaining HLSL per entry point to OpenGL programs. What it accepts:
//   pFileName    the file, read from disk (relative names against the current directory)
//   pDefines     null, or macros ending with a {null, null} entry
//   pInclude     null (#include in the file is an error)
//   pProfile     "fx_4_0"
//   HLSLFlags    D3D10_SHADER_ENABLE_STRICTNESS and the flags that only steer optimisation,
//                debugging or precision (DEBUG, SKIP_OPTIMIZATION, OPTIMIZATION_LEVEL*,
//                PARTIAL_PRECISION, NO_PRESHADER, AVOID/PREFER_FLOW_CONTROL, IEEE_STRICTNESS);
//                the source is always read strictly. PACK_MATRIX_*, backwards compatibility,
//                warnings-as-errors and skipped validation are refused.
//   FXFlags      0
//   pDevice      the device made by D3D10CreateDeviceAndSwapChain (its GL context current)
//   pEffectPool, pPump  null
//   ppEffect     receives the effect (null on failure)
//   ppErrors     optional; receives the compiler's messages ("file(line,column): error X....: ...")
//                when compiling fails, and no blob when the file cannot be read
//   pHResult     optional; receives the result as well
// Anything else fails with E_INVALIDARG / E_NOTIMPL and a line on stderr.
#pragma once

#include <d3d10.h>
#include <d3dx10math.h>

struct ID3D10Blob;
struct ID3DX10ThreadPump;

#ifndef D3D10_ERROR_FILE_NOT_FOUND
#define D3D10_ERROR_FILE_NOT_FOUND ((HRESULT)0x88790002L)
#endif

// A C name, as exported by D3DX10 (d3dx10_43.dll on Windows).
#ifdef __cplusplus
extern "C" {
#endif

HRESULT WINAPI D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                           ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags,
                                           UINT FXFlags, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                           ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect,
                                           ID3D10Blob** ppErrors, HRESULT* pHResult);

#ifdef __cplusplus
}
#endif
