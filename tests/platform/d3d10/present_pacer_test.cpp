// The pacing of Present with sync interval 1 where the display has no vertical blank: on a
// clock of the test's own, frames of given cost, each followed by the pacer's wait, and the
// intervals between the returns. No display needed.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/d3d10/present_pacer.h"

namespace {

using platform::gl::PresentPacer;
using Clock = PresentPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Clock::duration kPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));

// A clock that moves only when the frame works or the pacer sleeps; a sleep may overshoot.
struct TestClock {
    Clock::time_point time{};
    Clock::duration overshoot{};
    PresentPacer::Timing timing() {
        return {[this] { return time; },
                [this](Clock::time_point until) {
                    if (until > time) time = until;
                    time += overshoot;
                }};
    }
};

struct PacingCase {
    const char* name;
    std::vector<Clock::duration> frames;  // the work before each present
    std::vector<int> periods;             // expected interval before each return after the first, in periods
};

void PrintTo(const PacingCase& c, std::ostream* out) { *out << c.name; }

std::vector<Clock::duration> cheapFramesWith(int lateAt, Clock::duration lateWork) {
    std::vector<Clock::duration> frames(12, milliseconds(1));
    if (lateAt >= 0) frames[static_cast<size_t>(lateAt)] = lateWork;
    return frames;
}

const PacingCase kPacingCases[] = {
    // Every return one period after the last.
    {"CheapFrames", cheapFramesWith(-1, {}), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    // A frame of 140 ms is shown at the next slot, nine periods on; the next one a period later.
    {"FrameLateByManyPeriods", cheapFramesWith(4, milliseconds(140)), {1, 1, 1, 9, 1, 1, 1, 1, 1, 1, 1}},
    // A frame a little over a period waits for the slot after the one it missed.
    {"FrameLateByALittle", cheapFramesWith(4, milliseconds(18)), {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1}},
    // Frames that each take most of a period still come back a period apart.
    {"FramesOfAlmostAPeriod",
     std::vector<Clock::duration>(12, milliseconds(16)),
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
};

class PacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, ReturnsComeOnePeriodApartAndALateFrameMovesToTheNextSlot) {
    const PacingCase& c = GetParam();
    TestClock clock;
    PresentPacer pacer(clock.timing());
    std::vector<Clock::time_point> returns;
    for (Clock::duration work : c.frames) {
        clock.time += work;
        pacer.wait(kPeriod, 1);
        returns.push_back(clock.time);
    }
    ASSERT_EQ(returns.size(), c.periods.size() + 1);
    for (size_t i = 1; i < returns.size(); ++i) {
        const Clock::duration interval = returns[i] - returns[i - 1];
        // Slots lie whole periods from the first return (within the rounding of the period).
        EXPECT_LE(std::chrono::abs(interval - kPeriod * c.periods[i - 1]), microseconds(1))
            << "interval " << i << ": " << std::chrono::duration<double, std::milli>(interval).count()
            << " ms";
        EXPECT_GE(interval, kPeriod) << "interval " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, PacingTest, ::testing::ValuesIn(kPacingCases),
                         [](const ::testing::TestParamInfo<PacingCase>& info) {
                             return std::string(info.param.name);
                         });

// A sleep that comes back late (a busy machine) delays the slots after it instead of letting
// the next frame through sooner than a period.
TEST(PresentPacer, AnOversleptWaitMovesTheSlotsOn) {
    TestClock clock;
    PresentPacer pacer(clock.timing());
    pacer.wait(kPeriod, 1);
    Clock::time_point last = clock.time;
    for (int frame = 0; frame < 10; ++frame) {
        clock.overshoot = frame == 3 ? milliseconds(5) : Clock::duration::zero();
        clock.time += milliseconds(1);
        pacer.wait(kPeriod, 1);
        EXPECT_GE(clock.time - last, kPeriod) << "frame " << frame;
        EXPECT_LE(clock.time - last, kPeriod + milliseconds(5)) << "frame " << frame;
        last = clock.time;
    }
}

// Sync intervals 1 to 4 ask for 1 to 4 refresh periods, each call its own.
TEST(PresentPacer, EachWaitKeepsToThePeriodItIsGiven) {
    TestClock clock;
    PresentPacer pacer(clock.timing());
    pacer.wait(kPeriod, 1);
    for (int interval : {1, 2, 4, 1}) {
        const Clock::time_point before = clock.time;
        clock.time += milliseconds(1);
        pacer.wait(kPeriod, static_cast<unsigned>(interval));
        EXPECT_EQ(clock.time - before, kPeriod * interval) << "sync interval " << interval;
    }
}

}  // namespace
