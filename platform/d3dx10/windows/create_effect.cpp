// D3DX10CreateEffectFromFileA of the Windows build: builds the file with the system's compiler
// (effect_build.h) and makes the effect on the system's device (effect.h); the
// arguments, the file and the error text are core/create_from_file.h's, in the form the Linux build
// gives them.
#include <d3dx10.h>

#include "platform/d3dx10/core/create_from_file.h"
#include "platform/d3dx10/windows/effect.h"

HRESULT WINAPI D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                           ID3D10Include* pInclude, LPCSTR pProfile, UINT HLSLFlags,
                                           UINT FXFlags, ID3D10Device* pDevice, ID3D10EffectPool* pEffectPool,
                                           ID3DX10ThreadPump* pPump, ID3D10Effect** ppEffect,
                                           ID3D10Blob** ppErrors, HRESULT* pHResult) {
    const platform::fx::EffectFromFileCall call{pFileName, pDefines, pInclude, pProfile,
                                                HLSLFlags, FXFlags,  pDevice,  pEffectPool,
                                                pPump,     ppEffect, ppErrors, pHResult};
    auto build = [&](const std::string& source,
                     std::vector<platform::fx::Diagnostic>& diagnostics) -> HRESULT {
        HRESULT hr = E_FAIL;
        platform::fx::D3dEffectBuild effectBuild;
        if (platform::fx::buildD3dEffect(source, pFileName, HLSLFlags, effectBuild, diagnostics)) {
            hr = platform::fx::createD3dEffect(pDevice, std::move(effectBuild), ppEffect, diagnostics);
        }
        return hr;
    };
    // This build has no preprocessor (glslang is not linked on Windows).
    return platform::fx::createEffectFromFile(call, /*acceptsDefines=*/false, build);
}
