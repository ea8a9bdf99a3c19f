// Compile time of the program's effect (a model pass writing two targets, a 40-tap blur pass,
// a composite): the target is under 200 ms for D3DX10CreateEffectFromFileA.
//   BuildEffect   preprocessing, the effect parser, glslang and SPIRV-Cross (no GL)
//   CreateEffect  the whole call on a device, GL programs included, and one 1 x 1 draw with
//                 each pass (Mesa finishes compiling a program at its first draw); needs DISPLAY
//   BuildManyEntryPoints/N  the build of an effect with N pixel shaders, each its own pass
//   ParseNames/uniforms/N, ParseNames/techniques/N  the effect parser alone on N globals or N
//                 techniques (its checks for redefinitions)
// Run by hand: build-dir/bench/d3dx10_effect_compile_bench; with --compiler-process first, the
// builds run in the compiler process as in the viewer (started first thing, as the viewer does).
#include <d3dx10.h>
#include <windows.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/d3dx10/gl/compiler.h"
#include "platform/d3dx10/gl/compiler_process.h"
#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"
#include "tests/support/read_back.h"

namespace {

ID3D10Device* device = nullptr;
IDXGISwapChain* swapChain = nullptr;
ID3D10Texture2D* target = nullptr;
ID3D10RenderTargetView* targetView = nullptr;
ID3D10Buffer* quad = nullptr;

bool createDevice() {
    HWND window = testsupport::createTestWindow("effect compile bench");
    if (!window) return false;
    DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
    if (FAILED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                             D3D10_SDK_VERSION, &desc, &swapChain, &device)))
        return false;
    D3D10_TEXTURE2D_DESC textureDesc{
        1, 1, 1, 1, DXGI_FORMAT_R16G16B16A16_FLOAT, {1, 0}, D3D10_USAGE_DEFAULT, D3D10_BIND_RENDER_TARGET,
        0, 0};
    device->CreateTexture2D(&textureDesc, nullptr, &target);
    device->CreateRenderTargetView(target, nullptr, &targetView);
    const float vertices[24] = {};
    D3D10_BUFFER_DESC bufferDesc{sizeof(vertices), D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA data{vertices, 0, 0};
    device->CreateBuffer(&bufferDesc, &data, &quad);
    D3D10_VIEWPORT viewport{0, 0, 1, 1, 0, 1};
    device->RSSetViewports(1, &viewport);
    return target && targetView && quad;
}

// Draws one strip with every pass of "tech", each with the input layout of its signature.
void drawEveryPass(ID3D10Effect* effect) {
    ID3D10EffectTechnique* technique = effect->GetTechniqueByName("tech");
    D3D10_TECHNIQUE_DESC techniqueDesc{};
    technique->GetDesc(&techniqueDesc);
    device->OMSetRenderTargets(1, &targetView, nullptr);
    UINT stride = 24, offset = 0;
    device->IASetVertexBuffers(0, 1, &quad, &stride, &offset);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    for (UINT i = 0; i < techniqueDesc.Passes; ++i) {
        ID3D10EffectPass* pass = technique->GetPassByIndex(i);
        D3D10_PASS_DESC passDesc;
        pass->GetDesc(&passDesc);
        D3D10_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, i == 0 ? DXGI_FORMAT_R32G32B32_FLOAT : DXGI_FORMAT_R32G32_FLOAT, 0, 12,
             D3D10_INPUT_PER_VERTEX_DATA, 0}};
        ID3D10InputLayout* layout = nullptr;
        device->CreateInputLayout(elements, 2, passDesc.pIAInputSignature, passDesc.IAInputSignatureSize,
                                  &layout);
        device->IASetInputLayout(layout);
        pass->Apply(0);
        device->Draw(4, 0);
        device->IASetInputLayout(nullptr);
        if (layout) layout->Release();
    }
    // Reading the pixel back waits for the draws, compilation included.
    benchmark::DoNotOptimize(testsupport::readBack(device, target));
}

void BuildEffect(benchmark::State& state) {
    std::ifstream in(PROGRAM_EFFECT_PATH, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    for (auto _ : state) {
        platform::fx::EffectBuild build;
        std::vector<platform::fx::Diagnostic> diagnostics;
        if (!platform::fx::buildEffect(source, nullptr, build, diagnostics))
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(build.shaders.data());
    }
}
BENCHMARK(BuildEffect)->Unit(benchmark::kMillisecond);

// N pixel shaders, each the entry point of a pass of its own, and a vertex shader they share.
std::string manyEntryPoints(int count) {
    std::string text = "float4 VS(float3 p : POSITION) : SV_Position { return float4(p, 1); }\n";
    for (int i = 0; i < count; ++i)
        text += "float4 PS" + std::to_string(i) + "() : SV_Target { return float4(" + std::to_string(i) +
                ", 0, 0, 1); }\n";
    text += "technique10 tech {\n";
    for (int i = 0; i < count; ++i)
        text += "pass p" + std::to_string(i) +
                " { SetVertexShader(CompileShader(vs_4_0, VS())); "
                "SetPixelShader(CompileShader(ps_4_0, PS" +
                std::to_string(i) + "())); }\n";
    return text + "}\n";
}

void BuildManyEntryPoints(benchmark::State& state) {
    const std::string source = manyEntryPoints(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        platform::fx::EffectBuild build;
        std::vector<platform::fx::Diagnostic> diagnostics;
        // No deadline that the figures would run into.
        if (!platform::fx::buildEffect(source, nullptr, build, diagnostics, 600))
            state.SkipWithError("build failed");
        benchmark::DoNotOptimize(build.shaders.data());
    }
}
BENCHMARK(BuildManyEntryPoints)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

void ParseNames(benchmark::State& state, bool techniques) {
    const int count = static_cast<int>(state.range(0));
    std::string source;
    for (int i = 0; i < count; ++i)
        source += techniques ? "technique10 t" + std::to_string(i) + " { pass p { } }\n"
                             : "float u" + std::to_string(i) + ";\n";
    for (auto _ : state) {
        platform::fx::ParsedEffect parsed;
        std::vector<platform::fx::Diagnostic> diagnostics;
        if (!platform::fx::parseEffect(source, source, parsed, diagnostics))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed.techniques.data());
    }
}
BENCHMARK_CAPTURE(ParseNames, uniforms, false)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParseNames, techniques, true)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

void CreateEffect(benchmark::State& state) {
    if (!device) {
        state.SkipWithError("no device (DISPLAY?)");
        return;
    }
    for (auto _ : state) {
        ID3D10Effect* effect = nullptr;
        HRESULT hr = D3DX10CreateEffectFromFileA(PROGRAM_EFFECT_PATH, nullptr, nullptr, "fx_4_0",
                                                 D3D10_SHADER_ENABLE_STRICTNESS, 0, device, nullptr, nullptr,
                                                 &effect, nullptr, nullptr);
        if (FAILED(hr)) {
            state.SkipWithError("effect creation failed");
            break;
        }
        drawEveryPass(effect);
        device->ClearState();
        effect->Release();
    }
}
BENCHMARK(CreateEffect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--compiler-process") == 0) {
        if (!platform::fx::startCompilerProcess()) {
            std::fprintf(stderr, "no compiler process\n");
            return 1;
        }
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    benchmark::Initialize(&argc, argv);
    if (!createDevice()) {
        std::fprintf(stderr, "no device: CreateEffect is skipped\n");
    } else {
        // The first call of the process pays glslang's start-up and finds no compiled shader in
        // any cache (run with MESA_SHADER_CACHE_DISABLE=true for a cold driver cache too).
        auto start = std::chrono::steady_clock::now();
        ID3D10Effect* effect = nullptr;
        if (SUCCEEDED(D3DX10CreateEffectFromFileA(PROGRAM_EFFECT_PATH, nullptr, nullptr, "fx_4_0",
                                                  D3D10_SHADER_ENABLE_STRICTNESS, 0, device, nullptr, nullptr,
                                                  &effect, nullptr, nullptr))) {
            double created =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("first CreateEffect of the process: %.1f ms\n", created);
            drawEveryPass(effect);
            device->ClearState();
            effect->Release();
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::printf("first CreateEffect of the process, with its first draws: %.1f ms\n", ms);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    if (quad) quad->Release();
    if (targetView) targetView->Release();
    if (target) target->Release();
    if (swapChain) swapChain->Release();
    if (device) device->Release();
    return 0;
}
