// Tells from the presents themselves whether the driver's swap with a swap interval of 1 or
// more really waits for a vertical blank. Some displays accept the swap interval and report a
// refresh rate but never wait (a remote or virtual display, a compositor that does not throttle
// the window); their presents then come back as fast as the frames are made.
//
// With a real vertical blank two presents come back less than half a period apart only while
// the driver's queue of frames fills: a run of a few. Five such intervals in a row show that the
// swap does not wait. Slow frames (the first ones, while shaders are built) prove nothing either
// way and break the run; they do not vouch for the display.
#pragma once

#include <chrono>

namespace platform::gl {

class VblankCheck {
public:
    using Clock = std::chrono::steady_clock;

    // Intervals below half of displayPeriod count as too short for a vertical blank.
    explicit VblankCheck(std::chrono::duration<double> displayPeriod)
        : shortest_(std::chrono::duration_cast<Clock::duration>(displayPeriod / 2)) {}

    // A present with the given sync interval came back at returned. Returns false once the
    // presents have shown that the swap does not wait; it stays false from then on.
    bool waits(Clock::time_point returned, unsigned syncInterval);

private:
    static constexpr int kShortRun = 5;

    Clock::duration shortest_;
    bool waits_ = true;
    bool haveLast_ = false;
    Clock::time_point last_{};
    int shortInARow_ = 0;
};

}  // namespace platform::gl
