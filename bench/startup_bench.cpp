// Start-up benchmark of the viewer: runs the start-up steps of WinMain, the program's own
// functions, one after the other on the model given (prepareModel: load, bounds and weld;
// createMainWindow; RenderResources::create; the first frame of the pump), timing each step,
// then measures the frame rate with the window open. One model per process, as a start-up is.
//
//   startup_bench [--frames N] [--write-sphere TRIANGLES PATH] [--split] [model.stl]
//
// --split times, in a fresh process, the device and swap chain and then the effect build on
// it, both cold (RenderResources::create makes them in one call).
// --write-sphere writes a closed sphere of about TRIANGLES triangles as binary STL to PATH
// (a large model to benchmark in a later run); the scan-like model comes from the weld
// benchmark's make_scan_model. Run it from a directory holding multirendertarget.fx
// (build/rundir); it needs a display. Not part of the test suite: the figures depend on the machine.
#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/message_pump.h"
#include "app/prepare_model.h"
#include "app/view_state.h"
#include "render/render_resources.h"
#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pumpMessages() {
    MSG message;
    while (dispatchWaitingMessage(message)) {
    }
}

// A UV sphere of radius 10 with rings x segments quads, outward faces counter-clockwise.
bool writeSphere(const char* path, uint32_t triangles) {
    const uint32_t segments = static_cast<uint32_t>(std::sqrt(triangles / 2.0)) + 1;
    const uint32_t rings = segments;
    std::ofstream out(path, std::ios::binary);
    char header[80] = "startup_bench sphere";
    out.write(header, sizeof(header));
    const uint32_t count = rings * segments * 2;
    out.write(reinterpret_cast<const char*>(&count), 4);
    auto point = [&](uint32_t ring, uint32_t segment, float p[3]) {
        const double theta = M_PI * ring / rings;
        const double phi = 2.0 * M_PI * segment / segments;
        p[0] = static_cast<float>(10.0 * std::sin(theta) * std::cos(phi));
        p[1] = static_cast<float>(10.0 * std::sin(theta) * std::sin(phi));
        p[2] = static_cast<float>(10.0 * std::cos(theta));
    };
    auto triangle = [&](const float* a, const float* b, const float* c) {
        float record[12] = {};
        std::memcpy(record + 3, a, 12);
        std::memcpy(record + 6, b, 12);
        std::memcpy(record + 9, c, 12);
        out.write(reinterpret_cast<const char*>(record), 48);
        const uint16_t attributes = 0;
        out.write(reinterpret_cast<const char*>(&attributes), 2);
    };
    for (uint32_t ring = 0; ring < rings; ++ring) {
        for (uint32_t segment = 0; segment < segments; ++segment) {
            float p00[3], p01[3], p10[3], p11[3];
            point(ring, segment, p00);
            point(ring, segment + 1, p01);
            point(ring + 1, segment, p10);
            point(ring + 1, segment + 1, p11);
            triangle(p00, p10, p11);
            triangle(p00, p11, p01);
        }
    }
    return static_cast<bool>(out);
}

// One model through the start-up sequence, then frames with the window open.
bool benchmarkModel(HINSTANCE instance, const char* path, int frames) {
    const Clock::time_point start = Clock::now();

    PreparedModel model;
    if (!prepareModel(path, model)) {
        std::fprintf(stderr, "%s: cannot be read\n", path);
        return false;
    }
    const double welded = millisecondsSince(start);

    HWND window = createMainWindow(instance);
    if (window == nullptr) {
        std::fprintf(stderr, "createMainWindow failed\n");
        return false;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    const double windowShown = millisecondsSince(start);

    RenderResources resources;
    const bool created = resources.create(window, model.vertices, model.indices, model.bounds);
    const double resourcesMade = millisecondsSince(start);
    if (!created) {
        std::fprintf(stderr, "RenderResources::create failed\n");
        resources.release();
        DestroyWindow(window);
        return false;
    }

    ViewState view(model.bounds);
    const Clock::time_point firstFrameStart = Clock::now();
    pumpMessages();
    renderNextFrame(resources, view);
    const double firstFrame = millisecondsSince(firstFrameStart);
    const double total = resourcesMade + firstFrame;
    // Wall-clock time of the first presented frame, for a caller that noted the process start.
    const long long presentedAt = std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count();

    // The frame rate the user sees: frames paced by the present, slowly turning the model.
    const Clock::time_point framesStart = Clock::now();
    for (int i = 0; i < frames; ++i) {
        pumpMessages();
        inputState.dragTotalX += 2;
        renderNextFrame(resources, view);
    }
    const double framesTime = millisecondsSince(framesStart);

    std::printf("%s\n", path);
    std::printf("  triangles %zu, welded vertices %zu\n", model.indices.size() / 3, model.vertices.size());
    std::printf("  load + bounds + weld    %9.1f ms\n", welded);
    std::printf("  window                  %9.1f ms\n", windowShown - welded);
    std::printf("  RenderResources::create %9.1f ms\n", resourcesMade - windowShown);
    std::printf("  first frame             %9.1f ms\n", firstFrame);
    std::printf("  start to first frame    %9.1f ms\n", total);
    std::printf("  first frame presented at %lld us (wall clock)\n", presentedAt);
    std::printf("  frames per second       %9.1f     (%d frames, window open)\n",
                frames * 1000.0 / framesTime, frames);

    resources.release();
    DestroyWindow(window);
    pumpMessages();
    return true;
}

// The two expensive calls of RenderResources::create, cold, each timed on its own.
bool benchmarkDeviceAndEffect() {
    HWND window = testsupport::createTestWindow("startup_bench");
    if (window == nullptr) {
        return false;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
    ComHolder<IDXGISwapChain> swapChain;
    ComHolder<ID3D10Device> device;
    const Clock::time_point deviceStart = Clock::now();
    const bool deviceMade = SUCCEEDED(D3D10CreateDeviceAndSwapChain(
        nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &desc, &swapChain, &device));
    const double deviceTime = millisecondsSince(deviceStart);
    double effectTime = 0.0;
    bool effectMade = false;
    if (deviceMade) {
        const Clock::time_point effectStart = Clock::now();
        ComHolder<ID3D10Effect> effect;
        effectMade = SUCCEEDED(D3DX10CreateEffectFromFileA("multirendertarget.fx", nullptr, nullptr, "fx_4_0",
                                                           D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(),
                                                           nullptr, nullptr, &effect, nullptr, nullptr));
        effectTime = millisecondsSince(effectStart);
    }
    std::printf("device and effect, cold\n");
    std::printf("  D3D10CreateDeviceAndSwapChain %9.1f ms\n", deviceTime);
    std::printf("  D3DX10CreateEffectFromFileA   %9.1f ms\n", effectTime);
    swapChain.reset();
    device.reset();
    DestroyWindow(window);
    pumpMessages();
    return deviceMade && effectMade;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR lpCmdLine, int) {
    // Arguments arrive joined by single blanks.
    std::vector<std::string> args;
    for (const char* p = lpCmdLine; *p != '\0';) {
        while (*p == ' ') ++p;
        const char* begin = p;
        while (*p != '\0' && *p != ' ') ++p;
        if (p > begin) args.emplace_back(begin, p);
    }

    int frames = 120;
    bool ok = true;
    const char* model = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--frames" && i + 1 < args.size()) {
            frames = std::atoi(args[++i].c_str());
        } else if (args[i] == "--split") {
            ok = benchmarkDeviceAndEffect() && ok;
        } else if (args[i] == "--write-sphere" && i + 2 < args.size()) {
            const uint32_t triangles = static_cast<uint32_t>(std::atol(args[i + 1].c_str()));
            const std::string& path = args[i + 2];
            i += 2;
            if (!writeSphere(path.c_str(), triangles)) {
                std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
                return 1;
            }
        } else if (model == nullptr) {
            model = args[i].c_str();
        } else {
            std::fprintf(stderr, "one model per process: %s is a second one\n", args[i].c_str());
            return 1;
        }
    }
    if (model != nullptr) ok = benchmarkModel(instance, model, frames) && ok;
    return ok ? 0 : 1;
}
