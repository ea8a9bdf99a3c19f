// D3DX10CreateEffectFromFileA.
#include <d3dx10.h>

#include <cstdio>

HRESULT WINAPI D3DX10CreateEffectFromFileA(LPCSTR, const D3D10_SHADER_MACRO*, ID3D10Include*,
                                           LPCSTR, UINT, UINT, ID3D10Device*, ID3D10EffectPool*,
                                           ID3DX10ThreadPump*, ID3D10Effect** ppEffect,
                                           ID3D10Blob** ppErrors, HRESULT* pHResult) {
    std::fprintf(stderr, "D3DX10CreateEffectFromFileA: not implemented\n");
    if (ppEffect) *ppEffect = nullptr;
    if (ppErrors) *ppErrors = nullptr;
    if (pHResult) *pHResult = E_NOTIMPL;
    return E_NOTIMPL;
}
