// D3DX10CreateEffectFromFileA: reads the file, compiles it (fx_compiler.h) and makes the effect
// (effect.h). Compiler messages come back in an ID3D10Blob as zero-terminated text.
#include <d3dx10.h>

#include "platform/common/blob.h"
#include "platform/common/report.h"
#include "platform/d3dx10/effect.h"
#include "platform/d3dx10/fx_diagnostics.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Copies the result into the optional pHResult and returns it, so both report the same code. Each
// return path of D3DX10CreateEffectFromFileA ends here, directly or through reject.
HRESULT finish(HRESULT hr, HRESULT* pHResult) {
    if (pHResult) *pHResult = hr;
    return hr;
}

// Flags that only steer optimisation, debugging or precision of the D3D compiler: accepted, and
// without effect on what glslang produces.
constexpr UINT kAcceptedShaderFlags =
    D3D10_SHADER_DEBUG | D3D10_SHADER_SKIP_OPTIMIZATION | D3D10_SHADER_PARTIAL_PRECISION |
    D3D10_SHADER_NO_PRESHADER | D3D10_SHADER_AVOID_FLOW_CONTROL |
    D3D10_SHADER_PREFER_FLOW_CONTROL | D3D10_SHADER_ENABLE_STRICTNESS |
    D3D10_SHADER_IEEE_STRICTNESS | D3D10_SHADER_OPTIMIZATION_LEVEL0 |
    D3D10_SHADER_OPTIMIZATION_LEVEL3;

}  // namespace

HRESULT WINAPI D3DX10CreateEffectFromFileA(LPCSTR pFileName, const D3D10_SHADER_MACRO* pDefines,
                                           ID3D10Include* pInclude, LPCSTR pProfile,
                                           UINT HLSLFlags, UINT FXFlags, ID3D10Device* pDevice,
                                           ID3D10EffectPool* pEffectPool, ID3DX10ThreadPump* pPump,
                                           ID3D10Effect** ppEffect, ID3D10Blob** ppErrors,
                                           HRESULT* pHResult) {
    // Both outputs are cleared before the first check, so an early return leaves null pointers,
    // not stale ones.
    if (ppEffect) *ppEffect = nullptr;
    if (ppErrors) *ppErrors = nullptr;
    // For unsupported arguments: the reason goes to reportError only, and *ppErrors stays null
    // because there is no compiler text.
    auto reject = [&](HRESULT hr, const char* why) {
        platform::reportError("D3DX10CreateEffectFromFileA", "%s", why);
        return finish(hr, pHResult);
    };
    if (!pFileName || !ppEffect || !pDevice) return reject(E_INVALIDARG, "file name, device and ppEffect are required");
    if (!pProfile || std::strcmp(pProfile, "fx_4_0") != 0) return reject(E_INVALIDARG, "only the profile fx_4_0 is supported");
    // One bit outside the accepted set refuses the whole call: D3D10_SHADER_DEBUG (0x1) with
    // D3D10_SHADER_PACK_MATRIX_ROW_MAJOR (0x8) gives 0x9, and the mask leaves 0x8.
    if ((HLSLFlags & ~kAcceptedShaderFlags) != 0) {
        return reject(E_INVALIDARG, "unsupported HLSL flags (matrix packing, backwards compatibility, "
                                    "warnings as errors and skipped validation are not supported)");
    }
    if (FXFlags != 0) return reject(E_INVALIDARG, "FXFlags must be 0 (child effects and pools are not supported)");
    if (pInclude) return reject(E_NOTIMPL, "include handlers are not supported");
    if (pEffectPool) return reject(E_NOTIMPL, "effect pools are not supported");
    if (pPump) return reject(E_NOTIMPL, "thread pumps are not supported");

    // A file that cannot be read is an ordinary result, as with D3DX: no text anywhere.
    std::ifstream file(pFileName, std::ios::binary);
    if (!file) return finish(D3D10_ERROR_FILE_NOT_FOUND, pHResult);
    std::ostringstream content;
    // An empty file inserts no characters and sets only the failbit of content; source is then an
    // empty string and still goes to buildEffect.
    content << file.rdbuf();
    std::string source = content.str();

    std::vector<platform::fx::Diagnostic> diagnostics;
    platform::fx::EffectBuild build;
    // Stays E_FAIL when buildEffect returns false, which leads into the error branch below.
    HRESULT hr = E_FAIL;
    if (platform::fx::buildEffect(source, pDefines, build, diagnostics)) {
        // The build is handed over here and must not be used afterwards. createEffect writes
        // *ppEffect only when it succeeds.
        hr = platform::fx::createEffect(pDevice, std::move(build), ppEffect, diagnostics);
    }
    // Diagnostics reach the caller only on failure; after a success *ppErrors stays null, whatever
    // the list holds.
    if (FAILED(hr)) {
        std::string text = platform::fx::formatDiagnostics(pFileName, diagnostics);
        if (ppErrors) *ppErrors = new platform::Blob(text);
    }
    return finish(hr, pHResult);
}
