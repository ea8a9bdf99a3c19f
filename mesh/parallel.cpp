#include "mesh/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

#include "mesh/large_pages.h"

namespace {

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<ThreadStarter> starter{startThread};
std::atomic<unsigned> forcedParts{0};

// Parts per usable processor at the most: threads take parts as they come free, so a few more
// parts than processors even out parts of uneven cost.
constexpr size_t kPartsPerProcessor = 4;

// How long a helper waits for the next job before it ends. Mesh preparation is a run of jobs
// a few milliseconds apart (load, bounds, the weld's steps); starting threads for each of them
// cost more than some of the jobs, mostly in the flushes of the address space that each
// thread's start and end make every other processor of the process do. Once the model is
// prepared the helpers end, and their stacks go back to the system.
constexpr auto kIdleHelper = std::chrono::milliseconds(250);

// The helper threads that runParts shares its parts with, kept from one job to the next. One
// job at a time; a job asked for while one runs (from one of its parts, or from another
// thread) runs on its caller alone. A helper ends by itself once idle, and is joined by the
// next job or by endAll; the helpers object's end (the process's exit) ends and joins them
// all, so that no helper is still on its way out while the process ends: Wine, for one, can
// crash a process that exits while one of its threads is ending.
class Helpers {
public:
    ~Helpers() { endAll(); }

    // Runs body on the calling thread and on up to `wanted` helpers (started as needed, as
    // many as can be) and returns once every helper has left it.
    void run(unsigned wanted, const std::function<void()>& body) {
        std::unique_lock<std::mutex> alone(running_, std::try_to_lock);
        if (!alone.owns_lock()) {
            body();
            return;
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            joinEnded();
            start(wanted, lock);
            body_ = &body;
            ++job_;
            inJob_ = live_;
        }
        wake_.notify_all();
        body();
        std::unique_lock<std::mutex> lock(mutex_);
        left_.wait(lock, [&] { return inJob_ == 0; });
        body_ = nullptr;
    }

    // Ends and joins every helper, so that the next job starts its helpers afresh.
    void endAll() {
        std::lock_guard<std::mutex> alone(running_);
        std::unique_lock<std::mutex> lock(mutex_);
        ending_ = true;
        wake_.notify_all();
        left_.wait(lock, [&] { return live_ == 0; });
        ending_ = false;
        joinEnded();
    }

private:
    struct Helper {
        std::thread thread;  // set by start once the thread runs
        bool ended = false;  // serve has returned, or is about to
    };

    // Starts helpers until `wanted` are live or one cannot be started (std::system_error: no
    // threads or no address space left; bad_alloc: no room for its state): fewer helpers.
    void start(unsigned wanted, std::unique_lock<std::mutex>& lock) {
        const ThreadStarter startThread = starter.load();
        while (live_ < wanted) {
            const uint64_t seen = job_;
            helpers_.emplace_back();
            Helper* const helper = &helpers_.back();
            ++live_;
            lock.unlock();
            std::thread thread;
            try {
                thread = startThread([this, seen, helper] { serve(seen, *helper); });
            } catch (const std::system_error&) {
            } catch (const std::bad_alloc&) {
            }
            lock.lock();
            if (!thread.joinable()) {
                --live_;
                helpers_.pop_back();
                return;
            }
            helper->thread = std::move(thread);
        }
    }

    // Joins the helpers that have ended (each is past its last use of the lock, or just at
    // it). With the lock held.
    void joinEnded() {
        for (auto helper = helpers_.begin(); helper != helpers_.end();) {
            if (helper->ended && helper->thread.joinable()) {
                helper->thread.join();
                helper = helpers_.erase(helper);
            } else {
                ++helper;
            }
        }
    }

    // A helper: each new job's body, until it has waited kIdleHelper for one or endAll asks.
    // It counts as live from before its start, and takes part in every job after `seen`.
    void serve(uint64_t seen, Helper& self) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            const bool woken = wake_.wait_for(lock, kIdleHelper, [&] { return job_ != seen || ending_; });
            if (!woken || ending_) break;
            seen = job_;
            const std::function<void()>* body = body_;
            lock.unlock();
            (*body)();
            lock.lock();
            if (--inJob_ == 0) left_.notify_all();
        }
        self.ended = true;
        --live_;
        left_.notify_all();
    }

    std::mutex running_;  // held for the whole of a job
    std::mutex mutex_;    // guards what follows
    std::condition_variable wake_, left_;
    const std::function<void()>* body_ = nullptr;
    uint64_t job_ = 0;           // jobs begun so far
    std::list<Helper> helpers_;  // started and not yet joined
    unsigned live_ = 0;          // helpers started and not ended
    unsigned inJob_ = 0;         // helpers that have not yet left the current job
    bool ending_ = false;
};

Helpers& helpers() {
    static Helpers shared;
    return shared;
}

}  // namespace

unsigned usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1) ++count;
        return count;
    }
#endif
    const unsigned cores = std::thread::hardware_concurrency();  // 0 when unknown
    return cores > 0 ? cores : 1;
}

unsigned partsFor(size_t work, size_t leastPerPart) {
    const unsigned forced = forcedParts.load();
    if (forced != 0) return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(forced, work)));
    // One processor: one part, the one-thread procedures, which do less work than parts.
    const size_t processors = usableProcessors();
    if (processors == 1) return 1;
    const size_t cores = kPartsPerProcessor * processors;
    const size_t byWork = leastPerPart == 0 ? work : work / leastPerPart;
    const size_t parts = byWork < cores ? byWork : cores;
    return parts < 1 ? 1 : static_cast<unsigned>(parts);
}

unsigned partsOnceLarge(size_t work, size_t least, size_t leastPerPart) {
    return partsFor(work, least) > 1 ? partsFor(work, leastPerPart) : 1;
}

void runParts(unsigned parts, const std::function<void(unsigned)>& job) {
    std::vector<std::exception_ptr> failures(parts);
    std::atomic<unsigned> next{0};
    const auto takeParts = [&] {
        for (unsigned p = next.fetch_add(1); p < parts; p = next.fetch_add(1)) {
            try {
                job(p);
            } catch (...) {
                failures[p] = std::current_exception();
            }
        }
    };
    const unsigned forced = forcedParts.load();
    const unsigned cores = forced != 0 ? forced : usableProcessors();
    const unsigned wanted = (parts < cores ? parts : cores) - (parts > 0 ? 1 : 0);
    if (wanted == 0) takeParts();
    else helpers().run(wanted, takeParts);
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

ThreadStarter setThreadStarter(ThreadStarter next) {
    helpers().endAll();  // the next job's helpers come from the new starter
    return starter.exchange(next ? next : startThread);
}

unsigned setForcedParts(unsigned parts) { return forcedParts.exchange(parts); }

void populateInParts(void* data, size_t bytes) {
    constexpr size_t kSmallest = size_t(8) << 20;
    constexpr size_t kRun = size_t(4) << 20;  // two large pages
    if (bytes < kSmallest) return;
    // Runs that begin and end on large-page boundaries, so that each can be backed by them.
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = begin + bytes;
    const uintptr_t first = (begin + kRun - 1) / kRun * kRun;
    const size_t runs = (end - first) / kRun + 1;  // the last one ends at `end`
    const unsigned parts = partsFor(runs, 1);
    runParts(parts, [&](unsigned part) {
        const PartRange range = partRange(runs, parts, part);
        const uintptr_t from = part == 0 ? begin : first + kRun * range.begin;
        const uintptr_t to = std::min<uintptr_t>(end, first + kRun * range.end);
        if (to > from) populatePages(reinterpret_cast<void*>(from), to - from);
    });
}
