// A long run of the viewer's frame: the sample model read and welded as at start-up, the
// program's window procedure fed scripted input (drags, wheel turns both ways, every key) and
// 1,000 frames through renderFrame. After a warm-up, resident memory may grow only by a small
// bound and the layer's live-object count must not change; release() must then leave none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <d3d10.h>
#include <platform_debug.h>

#include "app/view_state.h"
#include "app/window_proc.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "render/render_frame.h"
#include "render/render_resources.h"
#include "tests/render/render_test_support.h"
#include "tools/sample_model.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kWarmUpFrames = 200;
// Growth allowed after the warm-up: allocator and driver caches settling, far below what a
// per-frame leak of even a small object over 800 frames would add.
constexpr long kGrowthBoundKiB = 8 * 1024;

long residentKiB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * 4;  // 4 KiB pages on the machines the tests run on
}

// The program's window: its class runs windowProc; client area 800 x 800.
HWND createViewerWindow() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "soak";
    if (!RegisterClassExA(&windowClass))
        return nullptr;
    RECT frame = {0, 0, 800, 800};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowExA(0, "soak", "soak", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                  nullptr, nullptr, nullptr);
    if (window)
        ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

// The input of frame i, posted to the window as the system would: a left-button drag that goes
// right and back, wheel turns forward and back, and the keys w, s, a, d, q in turn.
void postScriptedInput(HWND window, int i) {
    const int phase = i % 40;
    const int x = 100 + 10 * (phase < 20 ? phase : 40 - phase);
    if (phase == 0)
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 400));
    else if (phase < 39)
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 400));
    else
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, 400));
    if (i % 7 == 0) {
        const short notches = (i / 7) % 2 ? -2 : 3;
        PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(400, 400));
    }
    if (i % 5 == 0)
        PostMessageA(window, WM_CHAR, "wsadq"[(i / 5) % 5], 0);
}

TEST(Soak, ThousandFramesKeepMemoryAndObjectsSteady) {
    render_test::ScratchDirectory directory;
    directory.copyProjectEffect();
    SampleModelShape shape;
    shape.rings = 240;
    ASSERT_TRUE(writeSampleModel("soak.stl", shape));
    StlMesh mesh;
    ASSERT_TRUE(mesh.load("soak.stl"));
    const ModelBounds bounds = mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);

    const long objectsBefore = PlatformLiveObjectCount();
    HWND window = createViewerWindow();
    ASSERT_NE(window, nullptr);
    RenderResources resources;
    ASSERT_TRUE(resources.create(window, weldedVertices, weldedIndices, bounds));
    ViewState view(bounds);

    long objectsAfterWarmUp = 0, residentAfterWarmUp = 0, residentMost = 0;
    int keysSeen = 0, framesWithDrag = 0;
    for (int i = 0; i < kFrames; ++i) {
        postScriptedInput(window, i);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        keysSeen += inputState.keyW + inputState.keyS + inputState.keyA + inputState.keyD +
                    inputState.keyQ;
        const float yawBefore = view.yaw;
        view.advance(inputState);
        framesWithDrag += view.yaw != yawBefore;
        renderFrame(resources, view);
        if (i + 1 == kWarmUpFrames) {
            objectsAfterWarmUp = PlatformLiveObjectCount();
            residentAfterWarmUp = residentMost = residentKiB();
        } else if (i + 1 > kWarmUpFrames) {
            EXPECT_EQ(PlatformLiveObjectCount(), objectsAfterWarmUp) << "after frame " << i + 1;
            if (PlatformLiveObjectCount() != objectsAfterWarmUp)
                break;
            residentMost = std::max(residentMost, residentKiB());
        }
    }
    // The script reached the program: every key was taken, the drag turned the model.
    EXPECT_EQ(keysSeen, kFrames / 5);
    EXPECT_GT(framesWithDrag, kFrames / 2);
    ASSERT_GT(residentAfterWarmUp, 0) << "/proc/self/statm unreadable";
    EXPECT_LE(residentMost - residentAfterWarmUp, kGrowthBoundKiB)
        << "resident " << residentAfterWarmUp << " KiB after the warm-up, up to " << residentMost
        << " KiB later";
    std::printf("resident after warm-up %ld KiB, most later %ld KiB; live objects %ld\n",
                residentAfterWarmUp, residentMost, objectsAfterWarmUp);

    resources.release();
    DestroyWindow(window);
    EXPECT_EQ(PlatformLiveObjectCount(), objectsBefore);
}

}  // namespace
