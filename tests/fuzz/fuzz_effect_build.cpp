// The whole effect build without a device: preprocessor, parser, HLSL to SPIR-V to GLSL and the
// reflection, on any text. A refusal comes with a diagnostic; a build names a compiled shader
// (or none) for every pass of every technique. glslang runs in the compiler process, as in the
// viewer: a crash of glslang's is a refusal with a diagnostic, any crash here is ours.
#include "platform/d3dx10/frontend/diagnostics.h"
#include "platform/d3dx10/gl/compiler.h"
#include "platform/d3dx10/gl/compiler_process.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <vector>

// Before the fuzzer starts any thread of its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(platform::fx::startCompilerProcess(), "no compiler process");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::fx;
    // A compiler process that stopped on the last input is made again for this one (the viewer
    // itself never does: it builds one effect).
    FUZZ_CHECK(startCompilerProcess(), "no compiler process");
    const std::string original(reinterpret_cast<const char*>(data), size);
    EffectBuild build;
    std::vector<Diagnostic> diagnostics;
    if (!buildEffect(original, nullptr, build, diagnostics)) {
        FUZZ_CHECK(!diagnostics.empty(), "the build refused without a diagnostic");
        (void)formatDiagnostics("fuzz.fx", diagnostics);
        return 0;
    }
    const auto& techniques = build.parsed.techniques;
    FUZZ_CHECK(build.passShaders.size() == techniques.size(), "shaders for every technique");
    const int shaders = static_cast<int>(build.shaders.size());
    for (size_t t = 0; t < techniques.size(); ++t) {
        FUZZ_CHECK(build.passShaders[t].size() == techniques[t].passes.size(), "shaders for every pass");
        for (const EffectBuild::PassShaders& pass : build.passShaders[t]) {
            FUZZ_CHECK(pass.vertexShader >= -1 && pass.vertexShader < shaders,
                       "a vertex shader index out of range");
            FUZZ_CHECK(pass.pixelShader >= -1 && pass.pixelShader < shaders,
                       "a pixel shader index out of range");
            if (pass.vertexShader >= 0)
                FUZZ_CHECK(build.shaders[pass.vertexShader].vertex, "a pixel shader as vertex shader");
            if (pass.pixelShader >= 0)
                FUZZ_CHECK(!build.shaders[pass.pixelShader].vertex, "a vertex shader as pixel shader");
        }
    }
    return 0;
}
