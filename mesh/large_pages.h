// Large blocks of memory for the weld's tables and the mesh's lists. Internal to mesh/; the
// system calls stay in large_pages.cpp, with plain C++ where there are none.
#pragma once

#include <cstddef>

// Advice to the system that a block will be used whole, so that it may be backed by large
// pages: fewer page faults while it is first written, and fewer pages to free. Call before the
// first write to the block. Blocks under 4 MB or over 128 MB are left alone.
void adviseLargePages(void* data, size_t bytes);

// A zeroed block of bytes, or null when there is no memory for it. Large blocks are fresh
// pages from the system, zero without being written and advised as above; small ones come
// from the heap. Release it with freeZeroed and the same size.
void* allocateZeroed(size_t bytes);
void freeZeroed(void* data, size_t bytes);
