#include "platform/d3dx10/core/create_from_file.h"

#include <cstring>
#include <new>

#include "platform/common/blob.h"
#include "platform/common/report.h"
#include "platform/d3dx10/core/read_effect_file.h"
#include "platform/d3dx10/frontend/diagnostics.h"

namespace platform::fx {

namespace {

HRESULT finish(HRESULT hr, HRESULT* pHResult) {
    if (pHResult) *pHResult = hr;
    return hr;
}

// Flags that only steer optimisation, debugging, precision or strictness of the compiler:
// accepted (glslang takes none of them; D3DCompile takes them as they are).
constexpr UINT kAcceptedShaderFlags = D3D10_SHADER_DEBUG | D3D10_SHADER_SKIP_OPTIMIZATION |
                                      D3D10_SHADER_PARTIAL_PRECISION | D3D10_SHADER_NO_PRESHADER |
                                      D3D10_SHADER_AVOID_FLOW_CONTROL | D3D10_SHADER_PREFER_FLOW_CONTROL |
                                      D3D10_SHADER_ENABLE_STRICTNESS | D3D10_SHADER_IEEE_STRICTNESS |
                                      D3D10_SHADER_OPTIMIZATION_LEVEL0 | D3D10_SHADER_OPTIMIZATION_LEVEL3;

// Why the call's arguments cannot be taken (and the result for it); null when they can.
const char* rejectedArgument(const EffectFromFileCall& c, bool acceptsDefines, HRESULT& hr) {
    hr = E_INVALIDARG;
    if (!c.pFileName || !c.ppEffect || !c.pDevice) return "file name, device and ppEffect are required";
    if (!c.pProfile || std::strcmp(c.pProfile, "fx_4_0") != 0) return "only the profile fx_4_0 is supported";
    if ((c.HLSLFlags & ~kAcceptedShaderFlags) != 0) {
        return "unsupported HLSL flags (matrix packing, backwards compatibility, warnings as errors and "
               "skipped validation are not supported)";
    }
    if (c.FXFlags != 0) return "FXFlags must be 0 (child effects and pools are not supported)";
    hr = E_NOTIMPL;
    if (c.pDefines && !acceptsDefines)
        return "macros are not supported by this build (it has no preprocessor)";
    if (c.pInclude) return "include handlers are not supported";
    if (c.pEffectPool) return "effect pools are not supported";
    if (c.pPump) return "thread pumps are not supported";
    return nullptr;
}

}  // namespace

HRESULT createEffectFromFile(const EffectFromFileCall& call, bool acceptsDefines,
                             const EffectBuilder& build) {
    if (call.ppEffect) *call.ppEffect = nullptr;
    if (call.ppErrors) *call.ppErrors = nullptr;
    HRESULT hr;
    if (const char* why = rejectedArgument(call, acceptsDefines, hr)) {
        reportError("D3DX10CreateEffectFromFileA", "%s", why);
        return finish(hr, call.pHResult);
    }

    // Memory running out on the way (the file's text, either backend's build, the error text)
    // is a failed creation, as Direct3D reports it: E_OUTOFMEMORY, and a line that says so.
    std::vector<Diagnostic> diagnostics;
    try {
        std::string source;
        std::string why;
        hr = E_FAIL;
        switch (readEffectFile(call.pFileName, source, why)) {
        case EffectFileRead::missing:
            // A file that cannot be opened is an ordinary result, as with D3DX: no text anywhere.
            return finish(D3D10_ERROR_FILE_NOT_FOUND, call.pHResult);
        case EffectFileRead::refused:
            diagnostics.push_back(Diagnostic{{1, 1}, "X1507", "cannot read the effect file: " + why});
            break;
        case EffectFileRead::read: hr = build(source, diagnostics); break;
        }
    } catch (const std::bad_alloc&) {
        reportError("D3DX10CreateEffectFromFileA", "out of memory while the effect was built");
        hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr) && call.ppErrors) {
        try {
            *call.ppErrors = new Blob(formatDiagnostics(call.pFileName, diagnostics));
        } catch (const std::bad_alloc&) {
            // No room for the text either: the result alone says that the creation failed.
        }
    }
    return finish(hr, call.pHResult);
}

}  // namespace platform::fx
