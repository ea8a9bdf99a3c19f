// Covers several files: swap_chain.cpp's pacing of Present, with present_pacer.cpp and
// vblank_check.cpp, on a real display.
// Present with sync interval 1 on the program's swap chain (a real window; needs a display):
// cheap frames with one deliberately late frame among them, and the intervals between the
// returns. Whether the display waits for its vertical blank or the swap chain paces itself
// (the virtual X server of the tests has no blank), the cheap frames come no faster than the
// swap chain's 60/1 and no return comes sooner than half a period after the one before.
#include <chrono>
#include <thread>
#include <vector>

#include "tests/platform/d3d10/device_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class PresentPacingTest : public d3d10test::DeviceTest {};

TEST_F(PresentPacingTest, NoPresentComesBackWithinHalfAPeriodOfTheLast) {
    const double period = 1.0 / 60.0;  // the program's swap chain asks for 60/1
    std::vector<double> intervals;
    ASSERT_EQ(swapChain->Present(1, 0), S_OK);
    Clock::time_point last = Clock::now();
    const int late = 12;
    for (int frame = 0; frame < 30; ++frame) {
        // Frame 12 takes two and a half periods; the others next to nothing.
        if (frame == late) std::this_thread::sleep_for(std::chrono::duration<double>(2.5 * period));
        ASSERT_EQ(swapChain->Present(1, 0), S_OK);
        const Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    for (size_t i = 0; i < intervals.size(); ++i) {
        EXPECT_GE(intervals[i], period / 2) << "interval " << i << " after frame " << i;
    }
    // The twelve cheap frames before the late one take at least twelve periods of a 60 Hz (or
    // slower) display: the rate holds over many frames, not only between two.
    double cheap = 0;
    for (int i = 0; i < late; ++i) cheap += intervals[i];
    EXPECT_GE(cheap, late / 60.0 * 0.97);
    // The late frame itself took its time.
    EXPECT_GE(intervals[late], 2.5 * period);
}

}  // namespace
