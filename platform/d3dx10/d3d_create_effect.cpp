// D3DX10CreateEffectFromFileA of the Windows build: reads the file, builds it with the system's
// compiler (d3d_effect_build.h) and makes the effect on the system's device (d3d_effect.h).
// Compiler messages come back in an ID3D10Blob as zero-terminated text, in the form the Linux
// build gives them ("file(line,column): error Xnnnn: text").
#include <d3dx10.h>

#include <cstring>

#include "platform/common/blob.h"
#include "platform/common/report.h"
#include "platform/d3dx10/d3d_effect.h"
#include "platform/d3dx10/effect_file.h"
#include "platform/d3dx10/fx_diagnostics.h"

namespace {

HRESULT finish(HRESULT hr, HRESULT* pHResult) {
    if (pHResult) *pHResult = hr;
    return hr;
}

// Flags D3DCompile takes as they are: optimisation, debugging, precision and strictness.
constexpr UINT kAcceptedShaderFlags =
    D3D10_SHADER_DEBUG | D3D10_SHADER_SKIP_OPTIMIZATION | D3D10_SHADER_PARTIAL_PRECISION |
    D3D10_SHADER_NO_PRESHADER | D3D10_SHADER_AVOID_FLOW_CONTROL |
    D3D10_SHADER_PREFER_FLOW_CONTROL | D3D10_SHADER_ENABLE_STRICTNESS |
    D3D10_SHADER_IEEE_STRICTNESS | D3D10_SHADER_OPTIMIZATION_LEVEL0 |
    D3D10_SHADER_OPTIMIZATION_LEVEL3;

// The same error said once, though every entry point is compiled from the whole file.
void dropRepeated(std::vector<platform::fx::Diagnostic>& list) {
    std::vector<platform::fx::Diagnostic> kept;
    for (const auto& d : list) {
        bool seen = false;
        for (const auto& k : kept) {
            seen = seen || (k.pos.line == d.pos.line && k.pos.column == d.pos.column && k.code == d.code &&
                            k.message == d.message);
        }
        if (!seen) kept.push_back(d);
    }
    list.swap(kept);
}

}  // namespace

HRESULT WINAPI D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                           ID3D10Include* pInclude, LPCSTR pProfile,
                                           UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice,
                                           ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump,
                                           ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                           HRESULT* pHResult) {
    if (ppEffect) *ppEffect = nullptr;
    if (ppErrors) *ppErrors = nullptr;
    auto reject = [&](HRESULT hr, const char* why) {
        platform::reportError("D3DX10CreateEffectFromFileA", "%s", why);
        return finish(hr, pHResult);
    };
    if (!pFileName || !ppEffect || !pDevice) return reject(E_INVALIDARG, "file name, device and ppEffect are required");
    if (!pProfile || std::strcmp(pProfile, "fx_4_0") != 0) return reject(E_INVALIDARG, "only the profile fx_4_0 is supported");
    if ((HLSLFlags & ~kAcceptedShaderFlags) != 0) {
        return reject(E_INVALIDARG, "unsupported HLSL flags (matrix packing, backwards compatibility, "
                                    "warnings as errors and skipped validation are not supported)");
    }
    if (FXFlags != 0) return reject(E_INVALIDARG, "FXFlags must be 0 (child effects and pools are not supported)");
    if (pDefines) return reject(E_NOTIMPL, "macros are not supported by this build (it has no preprocessor)");
    if (pInclude) return reject(E_NOTIMPL, "include handlers are not supported");
    if (pEffectPool) return reject(E_NOTIMPL, "effect pools are not supported");
    if (pPump) return reject(E_NOTIMPL, "thread pumps are not supported");

    std::string source;
    std::string why;
    std::vector<platform::fx::Diagnostic> diagnostics;
    platform::fx::D3dEffectBuild build;
    HRESULT hr = E_FAIL;
    switch (platform::fx::readEffectFile(pFileName, source, why)) {
    case platform::fx::EffectFileRead::missing:
        // A file that cannot be opened is an ordinary result, as with D3DX: no text anywhere.
        return finish(D3D10_ERROR_FILE_NOT_FOUND, pHResult);
    case platform::fx::EffectFileRead::refused:
        diagnostics.push_back(platform::fx::Diagnostic{{1, 1}, "X1507", "cannot read the effect file: " + why});
        break;
    case platform::fx::EffectFileRead::read:
        if (platform::fx::buildD3dEffect(source, pFileName, HLSLFlags, build, diagnostics)) {
            hr = platform::fx::createD3dEffect(pDevice, std::move(build), ppEffect, diagnostics);
        }
        break;
    }
    if (FAILED(hr)) {
        dropRepeated(diagnostics);
        std::string text = platform::fx::formatDiagnostics(pFileName, diagnostics);
        if (ppErrors) *ppErrors = new platform::Blob(text);
    }
    return finish(hr, pHResult);
}
