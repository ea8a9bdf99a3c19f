// Whether the swap waits for a vertical blank, told from the times the presents come back: a
// display that accepts the swap interval but never waits must be found out, also when its
// first frames are slow, and a real one must keep its trust while its queue of frames fills.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/d3d10/vblank_check.h"

namespace {

using platform::gl::VblankCheck;
using Clock = VblankCheck::Clock;

const Clock::duration kPeriod =
    std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));

Clock::duration ms(double milliseconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(milliseconds));
}

struct CheckCase {
    const char* name;
    std::vector<double> intervals;  // between the returns of presents with sync interval 1, in ms
    int distrustedAt;               // the interval after which waits() first says false; -1: never
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

std::vector<double> repeated(std::vector<double> part, int times) {
    std::vector<double> all;
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const CheckCase kCheckCases[] = {
    {"PresentsAPeriodApart", repeated({16.7}, 20), -1},
    {"PresentsAsFastAsTheFrames", repeated({1}, 20), 4},
    // Slow first frames (shaders being built) and then fast ones: an average over the first
    // presents would see 24 ms and trust the display.
    {"SlowFirstFramesThenFastOnes", {70, 70, 70, 1, 1, 1, 1, 1, 1}, 7},
    // The driver takes the first frames at once while its queue fills, then waits.
    {"QueueFillsThenBlanks", {0.2, 0.2, 0.2, 16.7, 16.7, 16.7, 16.7, 16.7, 16.7}, -1},
    {"ShortRunsOfFourBetweenBlanks", repeated({1, 1, 1, 1, 16.7}, 4), -1},
    // Frames slower than a period prove nothing either way.
    {"SlowFrames", repeated({40}, 20), -1},
    {"JustUnderHalfAPeriod", repeated({8.3}, 6), 4},
    {"JustOverHalfAPeriod", repeated({8.4}, 20), -1},
};

class VblankCheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(VblankCheckCases, DistrustsTheSwapOnlyAfterARunOfShortIntervals) {
    const CheckCase& c = GetParam();
    VblankCheck check(kPeriod);
    Clock::time_point t{};
    ASSERT_TRUE(check.waits(t, 1));
    int distrustedAt = -1;
    for (size_t i = 0; i < c.intervals.size(); ++i) {
        t += ms(c.intervals[i]);
        const bool waits = check.waits(t, 1);
        if (!waits && distrustedAt < 0) distrustedAt = static_cast<int>(i);
        // Once found out, the display stays found out.
        if (distrustedAt >= 0) {
            EXPECT_FALSE(waits) << "interval " << i;
        }
    }
    EXPECT_EQ(distrustedAt, c.distrustedAt);
}

INSTANTIATE_TEST_SUITE_P(Presents, VblankCheckCases, ::testing::ValuesIn(kCheckCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

// A present with sync interval 0 does not wait by design: it breaks a run of short intervals
// instead of adding to it, and the interval across it is not counted.
TEST(VblankCheck, APresentWithoutSyncBreaksTheRun) {
    VblankCheck check(kPeriod);
    Clock::time_point t{};
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(check.waits(t, 1)) << "round " << round << ", present " << i;
            t += ms(1);
        }
        EXPECT_TRUE(check.waits(t, 0)) << "round " << round;
        t += ms(1);
    }
}

}  // namespace
