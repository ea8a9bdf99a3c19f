// The viewer's frame of one STL model (prepareModel, RenderResources::create, drawFrame) at 8
// turns of the drag, drawn with one or more effect files side by side in one process:
//   - for the first effect, the frame kept to its glow reach against the same frame with the
//     glow passes over the whole target (pixels that differ: the rectangles must change none);
//   - each further effect's back buffer against the first's: the largest and the mean absolute
//     difference over every channel of every pixel, and the pixels that differ at all;
//   - the process CPU time (llvmpipe's drawing threads included) and the wall time of drawFrame
//     and of each of its steps alone (render_frame.h), per call and averaged over the turns:
//     medians of interleaved rounds, the effects' order turned every round.
// Needs a display (DISPLAY=:N); LP_NUM_THREADS and taskset choose the cores.
//   frame_compare model.stl rounds effect-dir [effect-dir...]
// Each effect-dir holds a multirendertarget.fx; bench/weld/make_scan_model writes the scan-like
// model.
#include <d3d10.h>
#include <d3dx10.h>
#include <epoxy/gl.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/prepare_model.h"
#include "app/view_state.h"
#include "platform/d3d10/effect_binding.h"
#include "render/glow_reach.h"
#include "render/render_frame.h"
#include "render/render_resources.h"
#include "tests/support/read_back.h"
#include "tests/support/test_window.h"

namespace {

double milliseconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

enum Step { kFrame, kClears, kModel, kAcross, kDown, kComposite, kStepCount };
const char* const kStepNames[kStepCount] = {"drawFrame",   "clears",    "depth clear + model",
                                            "blur across", "blur down", "composite"};
constexpr int kCallsPerTurn = 6;

struct Variant {
    std::string directory;
    HWND window = nullptr;
    RenderResources resources;
    std::vector<double> cpu[kStepCount], wall[kStepCount];  // one figure per round
};

double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

bool create(Variant& v, const PreparedModel& model) {
    v.window = testsupport::createTestWindow("frame compare");
    if (!v.window) return false;
    char* previous = getcwd(nullptr, 0);
    bool made = chdir(v.directory.c_str()) == 0 &&
                v.resources.create(v.window, model.vertices, model.indices, model.bounds);
    if (previous) {
        made = chdir(previous) == 0 && made;
        std::free(previous);
    }
    return made;
}

std::vector<testsupport::Rgba> backBuffer(const RenderResources& r) {
    return testsupport::readBack(r.device.get(), r.backBuffer.get());
}

// drawFrame's steps with the glow passes kept to `reach`.
void drawWithin(const RenderResources& r, const ViewState& view, const GlowReach& reach) {
    const FrameMatrices matrices = frameMatrices(r, view);
    clearTargets(r);
    drawModel(r, view, matrices);
    bindQuad(r);
    blurGlowPass(r, r.technique, BlurDirection::kAcross, reach);
    blurGlowPass(r, r.technique, BlurDirection::kDown, reach);
    composeGlow(r, reach);
}

void step(Step s, const RenderResources& r, const ViewState& view, const FrameMatrices& matrices,
          const GlowReach& reach) {
    switch (s) {
    case kFrame: drawFrame(r, view); break;
    case kClears: clearTargets(r); break;
    case kModel:
        // With the depth of the last draw left in place every fragment would fail the test.
        r.device->ClearDepthStencilView(r.depthView.get(), D3D10_CLEAR_DEPTH, 1.0f, 0);
        drawModel(r, view, matrices);
        break;
    case kAcross:
        bindQuad(r);
        blurGlowPass(r, r.technique, BlurDirection::kAcross, reach);
        break;
    case kDown:
        bindQuad(r);
        blurGlowPass(r, r.technique, BlurDirection::kDown, reach);
        break;
    case kComposite:
        bindQuad(r);
        composeGlow(r, reach);
        break;
    case kStepCount: break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s model.stl rounds effect-dir [effect-dir...]\n", argv[0]);
        return 2;
    }
    PreparedModel model;
    if (!prepareModel(argv[1], model)) {
        std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
        return 1;
    }
    const int rounds = std::atoi(argv[2]);
    std::vector<Variant> variants(static_cast<size_t>(argc - 3));
    for (size_t i = 0; i < variants.size(); ++i) {
        variants[i].directory = argv[3 + i];
        if (!create(variants[i], model)) {
            std::fprintf(stderr, "%s: the resources cannot be made (is DISPLAY set?)\n", argv[3 + i]);
            return 1;
        }
    }
    std::printf("%s: %zu triangles, %zu welded vertices\n", argv[1], model.indices.size() / 3,
                model.vertices.size());
    ViewState view(model.bounds);
    std::vector<float> turns;
    for (int i = 0; i < 8; ++i) turns.push_back(0.1f + 0.39f * i);

    const GlowReach whole{wholeTarget(), wholeTarget()};
    for (float yaw : turns) {
        view.yaw = yaw;
        std::vector<testsupport::Rgba> first;
        for (size_t i = 0; i < variants.size(); ++i) {
            const RenderResources& r = variants[i].resources;
            platform::gl::makeContextCurrent(r.device.get());
            if (i == 0) {
                drawWithin(r, view, whole);
                const std::vector<testsupport::Rgba> everywhere = backBuffer(r);
                drawFrame(r, view);
                first = backBuffer(r);
                long differing = 0;
                for (size_t p = 0; p < first.size(); ++p) {
                    differing += std::memcmp(&first[p], &everywhere[p], sizeof first[p]) != 0;
                }
                const GlowReach reach = frameGlowReach(r, view);
                auto width = [](const D3D10_RECT& q) { return long(q.right - q.left); };
                auto height = [](const D3D10_RECT& q) { return long(q.bottom - q.top); };
                std::printf(
                    "turn %.2f: glow passes within %ldx%ld across, %ldx%ld around; kept against "
                    "the whole target: %ld pixels differ\n",
                    yaw, width(reach.across), height(reach.across), width(reach.around), height(reach.around),
                    differing);
                continue;
            }
            drawFrame(r, view);
            const std::vector<testsupport::Rgba> back = backBuffer(r);
            double largest = 0.0, sum = 0.0;
            long differing = 0;
            for (size_t p = 0; p < back.size(); ++p) {
                const float a[4] = {back[p].r, back[p].g, back[p].b, back[p].a};
                const float b[4] = {first[p].r, first[p].g, first[p].b, first[p].a};
                bool differs = false;
                for (int c = 0; c < 4; ++c) {
                    const double d = std::fabs(double(a[c]) - double(b[c]));
                    if (!(d <= largest)) largest = d;  // NaN counts as largest
                    sum += d;
                    differs = differs || !(d == 0.0);
                }
                differing += differs;
            }
            std::printf("turn %.2f: %s against %s: largest %.3g, mean %.3g, %ld pixels differ\n", yaw,
                        variants[i].directory.c_str(), variants[0].directory.c_str(), largest,
                        sum / (back.size() * 4.0), differing);
        }
    }

    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < variants.size(); ++k) {
            Variant& v = variants[(k + round) % variants.size()];
            const RenderResources& r = v.resources;
            platform::gl::makeContextCurrent(r.device.get());
            for (int s = 0; s < kStepCount; ++s) {
                double cpu = 0.0, wall = 0.0;
                for (float yaw : turns) {
                    view.yaw = yaw;
                    const FrameMatrices matrices = frameMatrices(r, view);
                    const GlowReach reach = frameGlowReach(r, view);
                    // Every target holds this turn's frame, so each step reads what it would.
                    drawFrame(r, view);
                    r.device->Flush();  // the device's recorded work to GL
                    glFinish();
                    const double cpu0 = milliseconds(CLOCK_PROCESS_CPUTIME_ID);
                    const double wall0 = milliseconds(CLOCK_MONOTONIC);
                    for (int i = 0; i < kCallsPerTurn; ++i) {
                        step(static_cast<Step>(s), r, view, matrices, reach);
                        r.device->Flush();
                        glFinish();
                    }
                    cpu += milliseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
                    wall += milliseconds(CLOCK_MONOTONIC) - wall0;
                }
                const double calls = double(kCallsPerTurn) * turns.size();
                v.cpu[s].push_back(cpu / calls);
                v.wall[s].push_back(wall / calls);
            }
        }
    }
    std::printf("ms per call, process CPU / wall, medians of %d rounds:\n%-20s", rounds, "");
    for (const Variant& v : variants) std::printf("  %20.20s", v.directory.c_str());
    std::printf("\n");
    for (int s = 0; s < kStepCount; ++s) {
        std::printf("%-20s", kStepNames[s]);
        for (const Variant& v : variants) std::printf("  %9.2f / %8.2f", median(v.cpu[s]), median(v.wall[s]));
        std::printf("\n");
    }
    for (Variant& v : variants) {
        v.resources.release();
        DestroyWindow(v.window);
    }
    return 0;
}
