/*
 * Replaces the program's global operator new and delete with malloc and free; while an
 * AllocationTracker is alive, each larger request than those before it raises a shared atomic
 * maximum.
 */
#include "track_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> tracking{false};
std::atomic<size_t> largestSize{0};

void* allocate(size_t size) {
    if (tracking.load(std::memory_order_relaxed) && size > largestSize.load()) largestSize.store(size);
    // A zero size still asks for one byte, since malloc(0) may return null, which would be thrown
    // as bad_alloc.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

AllocationTracker::AllocationTracker() {
    // Cleared before tracking starts, so that an earlier tracker's maximum does not carry over.
    largestSize = 0;
    tracking = true;
}
AllocationTracker::~AllocationTracker() { tracking = false; }
size_t AllocationTracker::largest() const { return largestSize; }

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
