#include "platform/common/window_work.h"

namespace platform {
namespace {

// Constant-initialised: set while static objects are made, in any order.
WindowWork named{nullptr, nullptr};
bool started = false;

}  // namespace

void setWindowWork(WindowWork work) { named = work; }

void windowCreated() {
    if (started || named.start == nullptr) return;
    started = true;
    named.start();
}

void finishWindowWork() {
    if (started && named.finish != nullptr) named.finish();
}

}  // namespace platform
