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

// Parts per usable processor at the most: threads take parts as they come free, so a few more
// parts than processors even out parts of uneven cost.
constexpr size_t kPartsPerProcessor = 4;

} // namespace

unsigned partsFor(size_t work, size_t leastPerPart) {
    const unsigned forced = forcedParts.load();
    if (forced != 0)
        return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(forced, work)));
    // One processor: one part, the one-thread procedures, which do less work than parts.
    const size_t processors = usableProcessors();
    if (processors == 1)
        return 1;
    const size_t cores = kPartsPerProcessor * processors;
    const size_t byWork = leastPerPart == 0 ? work : work / leastPerPart;
    const size_t parts = byWork < cores ? byWork : cores;
    return parts < 1 ? 1 : static_cast<unsigned>(parts);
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
    const unsigned helpers = (parts < cores ? parts : cores) - (parts > 0 ? 1 : 0);
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers);
        const ThreadStarter start = starter.load();
        for (unsigned h = 0; h < helpers; ++h)
            threads.push_back(start(takeParts));
    } catch (const std::system_error&) {
        // EAGAIN and the like: the threads started so far and this one do the rest.
    } catch (const std::bad_alloc&) {
        // No room for a thread's own state or the list of threads: the same.
    }
    takeParts();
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
