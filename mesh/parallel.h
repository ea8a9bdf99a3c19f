// Mesh preparation on every core: a job cut into parts, each part on a thread of the C++
// library's own. Internal to mesh/; the system calls that count the processors stay in
// parallel.cpp, with plain C++ where there are none.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

// The processors this process may run on (its affinity mask, so that a process started on two
// cores of a larger machine makes two parts, not one per core of the machine); at least 1.
unsigned usableProcessors();

// How many parts a job of `work` items should be cut into so that each has at least
// `leastPerPart` of them: at least 1, at most four per processor that this process may run on,
// and 1 where it may run on one processor only. The threads share the parts out as they come
// free (see runParts), so a thread that the system holds back on a busy machine delays the job
// by a small part, not by a whole share.
unsigned partsFor(size_t work, size_t leastPerPart);

// For work that is worth threads only from `least` items on: 1 below that, partsFor(work,
// leastPerPart) from there, so that a large job is cut finer than its threshold.
unsigned partsOnceLarge(size_t work, size_t least, size_t leastPerPart);

// Runs job(0) .. job(parts - 1) and returns when all of them have ended. The calling thread and
// up to one thread per usable processor more take the parts one after the other, each the next
// one not yet taken, so that a thread that the system holds back (a busy machine) takes fewer.
// The helper threads stay for the next job and end after a quarter of a second without one; the
// process's exit ends and joins those left. A child forked while helpers wait has none of them:
// it must not run jobs, and ends with _exit. A thread that cannot be started
// (std::system_error: no threads or no address space left) is one helper fewer; the calling
// thread alone still ends the job whole. Parts must not wait for each other. A job started
// while another runs (from inside a part, or from another thread) runs on its calling thread
// alone. When parts throw, every part still runs, and the first exception in part order is
// rethrown here once every helper has left the job.
void runParts(unsigned parts, const std::function<void(unsigned)>& job);

// populatePages on every core, in runs of whole large pages: a list reserved for a large model
// is then filled (a resize's zeroing, a decode) without waiting for the system to clear its
// pages one after the other on the filling thread. Blocks under 8 MB are left alone.
void populateInParts(void* data, size_t bytes);

// The parts of a range 0 .. count - 1: part p of parts covers [begin, end).
struct PartRange {
    size_t begin, end;
};
inline PartRange partRange(size_t count, unsigned parts, unsigned p) {
    return {count * p / parts, count * (p + 1) / parts};
}

// How runParts starts a thread; the default is the std::thread constructor. Tests put a
// starter in its place that fails as a system without threads does. Ends the helpers that are
// waiting, so that the next job starts its own through the new starter; not to be called while
// a job runs. Returns the previous one.
using ThreadStarter = std::thread (*)(std::function<void()> body);
ThreadStarter setThreadStarter(ThreadStarter starter);

// Makes partsFor give `parts` (no more than the work's items, at least 1) whatever the
// processors and the least per part, so that tests run the threaded paths on small inputs; 0
// gives the choice back to partsFor. Returns the previous setting.
unsigned setForcedParts(unsigned parts);

// setForcedParts(parts) for the life of the guard, and the previous setting back after it.
class ForcedParts {
public:
    explicit ForcedParts(unsigned parts) : previous_(setForcedParts(parts)) {}
    ~ForcedParts() { setForcedParts(previous_); }
    ForcedParts(const ForcedParts&) = delete;
    ForcedParts& operator=(const ForcedParts&) = delete;

private:
    unsigned previous_;
};
