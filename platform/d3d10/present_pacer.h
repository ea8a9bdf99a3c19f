// Paces Present with a sync interval where the display has no vertical blank to wait for:
// slots one refresh period apart, counted from the last return, like the blanks of a real
// display. A present with
// sync interval n returns at the first slot that is neither before the moment it is called nor
// sooner than n periods after the previous paced return. A late frame is shown at the next
// slot and the slots go on from there, so one slow frame is never followed by one let through
// at once.
//
// The clock and the wait are handed in, so that the schedule can be tested without a display.
#pragma once

#include <chrono>
#include <functional>

namespace platform::gl {

class PresentPacer {
public:
    using Clock = std::chrono::steady_clock;

    // Where the time comes from and how to wait for a moment.
    struct Timing {
        std::function<Clock::time_point()> now;
        std::function<void(Clock::time_point)> sleepUntil;
    };

    // The steady clock and a plain sleep.
    PresentPacer();
    explicit PresentPacer(Timing timing);

    // Waits until the present may return, slots refreshPeriod apart. The first call returns at
    // once and starts the slots.
    void wait(Clock::duration refreshPeriod, unsigned syncInterval);
    // A present returned at `at` without this pacer (the display's vertical blank did the
    // waiting): the slots go on from there, so a paced present never follows it within a period.
    void returnedAt(Clock::time_point at);

private:
    Timing timing_;
    bool started_ = false;
    Clock::time_point lastReturn_{};
};

}  // namespace platform::gl
