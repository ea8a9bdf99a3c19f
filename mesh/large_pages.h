// Advice to the system that a large block of memory will be used whole, so that it may be
// backed by large pages: fewer page faults while it is first written, and fewer pages to free.
// Internal to mesh/; the system call stays in large_pages.cpp, a no-op where there is none.
#pragma once

#include <cstddef>

// Call before the first write to the block. Blocks under 4 MB are left alone.
void adviseLargePages(void* data, size_t bytes);
