// D3DX10CreateEffectFromFileA of the Linux build: compiles the file (compiler.h) and makes
// the effect on the GL device (effect.h); the arguments, the file and the error text are
// core/create_from_file.h's.
#include <d3dx10.h>

#include "platform/d3dx10/core/create_from_file.h"
#include "platform/d3dx10/gl/effect.h"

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
        platform::fx::EffectBuild effectBuild;
        if (!platform::fx::buildEffect(source, pDefines, effectBuild, diagnostics)) return E_FAIL;
        return platform::fx::createEffect(pDevice, std::move(effectBuild), ppEffect, diagnostics);
    };
    return platform::fx::createEffectFromFile(call, /*acceptsDefines=*/true, build);
}
