#include "mesh/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <vector>

#include "mesh/large_pages.h"

namespace {

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::atomic<ThreadStarter> starter{startThread};
std::atomic<unsigned> forcedParts{0};

} // namespace

unsigned partsFor(size_t work, size_t leastPerPart) {
    const unsigned forced = forcedParts.load();
    if (forced != 0)
        return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(forced, work)));
    const size_t cores = usableProcessors();
    const size_t byWork = leastPerPart == 0 ? work : work / leastPerPart;
    const size_t parts = byWork < cores ? byWork : cores;
    return parts < 1 ? 1 : static_cast<unsigned>(parts);
}

void runParts(unsigned parts, const std::function<void(unsigned)>& job) {
    std::vector<std::exception_ptr> failures(parts);
    const auto runPart = [&](unsigned p) {
        try {
            job(p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::vector<unsigned> unstarted;
    try {
        threads.reserve(parts);
        unstarted.reserve(parts);
    } catch (...) {
        // No room for the bookkeeping either: everything on this thread.
        for (unsigned p = 0; p < parts; ++p)
            runPart(p);
        for (const std::exception_ptr& failure : failures)
            if (failure)
                std::rethrow_exception(failure);
        return;
    }
    const ThreadStarter start = starter.load();
    for (unsigned p = 1; p < parts; ++p) {
        try {
            threads.push_back(start([&runPart, p] { runPart(p); }));
        } catch (const std::system_error&) {
            unstarted.push_back(p); // EAGAIN and the like: done below, on this thread
        } catch (const std::bad_alloc&) {
            unstarted.push_back(p); // the thread's own state could not be allocated
        }
    }
    runPart(0);
    for (unsigned p : unstarted)
        runPart(p);
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

ThreadStarter setThreadStarter(ThreadStarter next) {
    return starter.exchange(next ? next : startThread);
}

unsigned setForcedParts(unsigned parts) { return forcedParts.exchange(parts); }
