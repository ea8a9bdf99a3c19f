#include "mesh/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// From here on a zeroed block is mapped from the system rather than taken from the heap,
// whose reused memory would have to be cleared by writing it.
constexpr size_t kMappedBlock = size_t(1) << 20;

// Blocks advised to take large pages. Above the upper bound the first writes of a fresh block
// were measured slower with the advice than without (the weld benchmark's 4M-triangle model,
// whose 288 MB vertex list this leaves alone), below 4 MB there is little to gain.
constexpr size_t kSmallestAdvised = size_t(4) << 20;
constexpr size_t kLargestAdvised = size_t(128) << 20;

constexpr size_t kPage = 4096;  // a multiple of the system's page size, which mmap rounds to

template <class T>
T roundUp(T value, T multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

void adviseLargePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Transparent huge pages: only the whole 2 MB pages inside the block can be backed so.
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    if (bytes < kSmallestAdvised || bytes > kLargestAdvised) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLargePage - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // advice only
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocateZeroed(size_t bytes, ZeroedPages pages) {
#if defined(__linux__)
    if (bytes >= kMappedBlock) {
        // Mapped with room to start on a 2 MB boundary, so that the whole block can be backed
        // by large pages; the room before and after is given back.
        constexpr size_t kLargePage = size_t(2) << 20;
        const size_t length = roundUp(bytes, kPage);
        const size_t mapped = length + kLargePage;
        void* data = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED) return nullptr;
        char* const begin = static_cast<char*>(data);
        char* const aligned =
            reinterpret_cast<char*>(roundUp(reinterpret_cast<uintptr_t>(begin), kLargePage));
        if (aligned > begin) munmap(begin, size_t(aligned - begin));
        if (aligned + length < begin + mapped)
            munmap(aligned + length, size_t(begin + mapped - (aligned + length)));
        adviseLargePages(aligned, length);
        // Written pages: put in place, or (a system without that advice, or no memory for it
        // now) written here.
        if (pages == ZeroedPages::now && !populatePages(aligned, length)) std::memset(aligned, 0, length);
        return aligned;
    }
#endif
    if (pages == ZeroedPages::lazily) return std::calloc(bytes ? bytes : 1, 1);
    // calloc leaves fresh heap memory unwritten; this is written whatever its history.
    void* data = std::malloc(bytes ? bytes : 1);
    if (data) std::memset(data, 0, bytes);
    return data;
}

void freeZeroed(void* data, size_t bytes) {
    if (!data) return;
#if defined(__linux__)
    if (bytes >= kMappedBlock) {
        munmap(data, roundUp(bytes, kPage));
        return;
    }
#endif
    (void)bytes;
    std::free(data);
}

bool populatePages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const uintptr_t begin = roundUp(reinterpret_cast<uintptr_t>(data), uintptr_t(kPage));
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) / kPage * kPage;
    return end <= begin || madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void)data;
    (void)bytes;
    return false;
#endif
}
