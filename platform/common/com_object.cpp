/*
 * Keeps one atomic count of objects noted created minus those noted destroyed.
 */
#include "com_object.h"

#include <platform_debug.h>

namespace platform {
namespace {
std::atomic<long> liveObjects{0};
}

void noteObjectCreated() { ++liveObjects; }
void noteObjectDestroyed() { --liveObjects; }

}  // namespace platform

// A snapshot: other threads may change the count before the caller reads it.
long PlatformLiveObjectCount() { return platform::liveObjects.load(); }
