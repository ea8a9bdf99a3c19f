// What D3DX10CreateEffectFromFileA does in both builds around the build itself: it checks the
// arguments (a wrong or unsupported one fails with one line naming the call), reads the file
// (read_effect_file.h), hands the text to the backend's build and returns the backend's diagnostics
// in an ID3D10Blob as zero-terminated text ("file(line,column): error Xnnnn: text").
#pragma once

#include <d3dx10.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/d3dx10/frontend/parser.h"

namespace platform::fx {

// Builds the effect from the file's text into *ppEffect; on failure the diagnostics say why.
using EffectBuilder = std::function<HRESULT(const std::string& source, std::vector<Diagnostic>& diagnostics)>;

struct EffectFromFileCall {
    LPCSTR pFileName;
    const D3D10_SHADER_MACRO* pDefines;
    ID3D10Include* pInclude;
    LPCSTR pProfile;
    UINT HLSLFlags;
    UINT FXFlags;
    ID3D10Device* pDevice;
    ID3D10EffectPool* pEffectPool;
    ID3DX10ThreadPump* pPump;
    ID3D10Effect** ppEffect;
    ID3D10Blob** ppErrors;
    HRESULT* pHResult;
};

// `acceptsDefines`: whether the build has a preprocessor for the call's macros.
HRESULT createEffectFromFile(const EffectFromFileCall& call, bool acceptsDefines, const EffectBuilder& build);

}  // namespace platform::fx
