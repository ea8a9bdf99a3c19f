#include "platform/d3d10/present_pacer.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace platform::gl {

PresentPacer::PresentPacer()
    : PresentPacer(Timing{[] { return Clock::now(); },
                          [](Clock::time_point until) { std::this_thread::sleep_until(until); }}) {}

PresentPacer::PresentPacer(Timing timing) : timing_(std::move(timing)) {}

void PresentPacer::wait(Clock::duration refreshPeriod, unsigned syncInterval) {
    const Clock::time_point now = timing_.now();
    if (!started_ || refreshPeriod <= Clock::duration::zero()) {
        started_ = true;
        lastReturn_ = now;
        return;
    }
    const Clock::time_point earliest = std::max(now, lastReturn_ + refreshPeriod * syncInterval);
    // The first slot at or after earliest, the slots counted from the last return: a wait that
    // overslept moves them with it rather than shortening the next interval.
    const Clock::duration ahead = earliest - lastReturn_;
    const Clock::time_point slot =
        lastReturn_ + refreshPeriod * ((ahead + refreshPeriod - Clock::duration(1)) / refreshPeriod);
    if (slot > now) timing_.sleepUntil(slot);
    lastReturn_ = std::max(timing_.now(), slot);
}

void PresentPacer::returnedAt(Clock::time_point at) {
    started_ = true;
    lastReturn_ = at;
}

}  // namespace platform::gl
