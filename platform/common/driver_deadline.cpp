#include "platform/common/driver_deadline.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Watchdog {
    std::mutex mutex;
    std::condition_variable armedAgain;
    bool started = false;
    bool idle = false;  // waiting, with no deadline, to be armed
    int depth = 0;
    Clock::time_point armedAt;
    const char* what = "";

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (depth == 0) {
                idle = true;
                armedAgain.wait(lock, [this] { return depth > 0; });
                idle = false;
                continue;
            }
            // Woken at the deadline of the arming it saw; a later arming moved it on.
            const Clock::time_point deadline = armedAt + kDriverDeadline;
            if (Clock::now() < deadline) {
                armedAgain.wait_until(lock, deadline);
                continue;
            }
            std::fprintf(stderr, "the GL driver did not finish %s within %lld s: the viewer ends\n", what,
                         static_cast<long long>(kDriverDeadline.count()));
            std::fflush(nullptr);
            ::_exit(0);
        }
    }
};

Watchdog& watchdog() {
    static Watchdog* dog = new Watchdog;  // never destroyed: its thread outlives static teardown
    return *dog;
}

}  // namespace

DriverDeadline::DriverDeadline(const char* what) {
    Watchdog& dog = watchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    if (dog.depth++ > 0) return;
    dog.armedAt = Clock::now();
    dog.what = what;
    if (!dog.started) {
        dog.started = true;
        try {
            std::thread([&dog] { dog.run(); }).detach();
        } catch (const std::system_error&) {
            // No thread to spare (a process limit): the work goes on without its deadline.
        }
    } else if (dog.idle) {
        dog.armedAgain.notify_one();
    }
}

DriverDeadline::~DriverDeadline() {
    Watchdog& dog = watchdog();
    std::lock_guard<std::mutex> lock(dog.mutex);
    --dog.depth;
}

}  // namespace platform
