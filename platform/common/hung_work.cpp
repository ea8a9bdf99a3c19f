/*
 * Holds one process-wide atomic flag, settable from any thread and never cleared.
 */
#include "platform/common/hung_work.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> hung{false};
}  // namespace

void noteHungDriverWork() { hung = true; }

bool driverWorkHung() { return hung; }

}  // namespace platform
