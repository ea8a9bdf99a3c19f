// A long run of the viewer's frame: the sample model prepared and the main window made by the
// program's start-up steps, its window procedure fed scripted input (drags, wheel turns both
// ways, every key) and 1,000 frames as the message pump draws them. After a warm-up, resident memory may grow
// only by a small bound and the layer's live-object count must not change; release() must then leave none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <windows.h>
#include <d3d10.h>
#include <platform_debug.h>

#include "app/main_window.h"
#include "app/message_pump.h"
#include "app/prepare_model.h"
#include "app/view_state.h"
#include "render/render_resources.h"
#include "tests/render/render_test_support.h"
#include "tools/sample_model.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kWarmUpFrames = 200;
// Growth allowed between the lowest resident memory just after the warm-up and at the end: the
// allocators settling. A leak of 10 KiB a frame would add more over the 700 frames between.
constexpr long kGrowthBoundKiB = 6 * 1024;

long residentKiB() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The input of frame i, posted to the window as the system would: a left-button drag that goes
// right and back, wheel turns forward and back, and the keys w, s, a, d, q in turn.
void postScriptedInput(HWND window, int i) {
    const int phase = i % 40;
    const int x = 100 + 10 * (phase < 20 ? phase : 40 - phase);
    if (phase == 0) PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 400));
    else if (phase < 39) PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 400));
    else PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, 400));
    if (i % 7 == 0) {
        const short notches = (i / 7) % 2 ? -2 : 3;
        PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(400, 400));
    }
    if (i % 5 == 0) PostMessageA(window, WM_CHAR, "wsadq"[(i / 5) % 5], 0);
}

TEST(Soak, ThousandFramesKeepMemoryAndObjectsSteady) {
    render_test::ScratchDirectory directory;
    directory.copyProjectEffect();
    SampleModelShape shape;
    shape.rings = 120;
    ASSERT_TRUE(writeSampleModel("soak.stl", shape));
    PreparedModel model;
    ASSERT_TRUE(prepareModel("soak.stl", model));

    const long objectsBefore = PlatformLiveObjectCount();
    HWND window = createMainWindow(nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    RenderResources resources;
    ASSERT_TRUE(resources.create(window, model.vertices, model.indices, model.bounds));
    ViewState view(model.bounds);

    // Resident memory is sampled every 10 frames. Transient peaks (llvmpipe's worker threads,
    // allocator arenas) come and go; a leak raises the floor. So the lowest sample of the 100
    // frames after the warm-up is compared with the lowest of the last 100.
    long objectsAfterWarmUp = 0;
    long floorAfterWarmUp = -1, floorAtEnd = -1;
    std::string residentTrace;  // every 100 frames, for the messages
    int keysSeen = 0, framesWithDrag = 0;
    for (int i = 0; i < kFrames; ++i) {
        postScriptedInput(window, i);
        MSG message;
        while (dispatchWaitingMessage(message)) {
        }
        keysSeen += inputState.keyW + inputState.keyS + inputState.keyA + inputState.keyD + inputState.keyQ;
        const float yawBefore = view.yaw;
        renderNextFrame(resources, view);
        framesWithDrag += view.yaw != yawBefore;

        const int frame = i + 1;
        if (frame == kWarmUpFrames) objectsAfterWarmUp = PlatformLiveObjectCount();
        if (frame > kWarmUpFrames) {
            ASSERT_EQ(PlatformLiveObjectCount(), objectsAfterWarmUp) << "after frame " << frame;
        }
        if (frame % 10 != 0) continue;
        const long resident = residentKiB();
        if (frame % 100 == 0) residentTrace += " " + std::to_string(resident);
        if (frame > kWarmUpFrames) {
            ASSERT_GT(resident, 0) << "/proc/self/statm unreadable";
            if (frame <= kWarmUpFrames + 100)
                floorAfterWarmUp = floorAfterWarmUp < 0 ? resident : std::min(floorAfterWarmUp, resident);
            if (frame > kFrames - 100)
                floorAtEnd = floorAtEnd < 0 ? resident : std::min(floorAtEnd, resident);
        }
    }
    // The script reached the program: every key was taken, the drag turned the model.
    EXPECT_EQ(keysSeen, kFrames / 5);
    EXPECT_GT(framesWithDrag, kFrames / 2);
    EXPECT_LE(floorAtEnd - floorAfterWarmUp, kGrowthBoundKiB)
        << "lowest resident KiB after the warm-up " << floorAfterWarmUp << ", at the end " << floorAtEnd
        << "; every 100 frames:" << residentTrace;
    std::printf(
        "resident KiB every 100 frames:%s; lowest after the warm-up %ld, at the end %ld; "
        "live objects %ld\n",
        residentTrace.c_str(), floorAfterWarmUp, floorAtEnd, objectsAfterWarmUp);

    resources.release();
    DestroyWindow(window);
    EXPECT_EQ(PlatformLiveObjectCount(), objectsBefore);
}

}  // namespace
