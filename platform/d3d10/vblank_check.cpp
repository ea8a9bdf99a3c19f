#include "platform/d3d10/vblank_check.h"

namespace platform::gl {

bool VblankCheck::waits(Clock::time_point returned, unsigned syncInterval) {
    if (!waits_) return false;
    if (syncInterval == 0) {
        // A present that does not wait says nothing, and the next interval would span it.
        haveLast_ = false;
        shortInARow_ = 0;
        return true;
    }
    if (haveLast_) {
        shortInARow_ = returned - last_ < shortest_ ? shortInARow_ + 1 : 0;
        if (shortInARow_ >= kShortRun) waits_ = false;
    }
    haveLast_ = true;
    last_ = returned;
    return waits_;
}

}  // namespace platform::gl
