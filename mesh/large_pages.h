// Large blocks of memory for the weld's tables and the mesh's lists. Internal to mesh/; the
// system calls stay in large_pages.cpp, with plain C++ where there are none.
#pragma once

#include <cstddef>

// Advice to the system that a block will be used whole, so that it may be backed by large
// pages: fewer page faults while it is first written, and fewer pages to free. Call before the
// first write to the block. Blocks under 4 MB or over 128 MB are left alone.
void adviseLargePages(void* data, size_t bytes);

// How a zeroed block gets its pages. A block that is read at random before it is written (a
// hash table looked up before each insert) wants them now: a page first read is the system's
// shared zero page, and the first write to it then copies it and flushes that page from every
// processor that runs a thread of the process, which on many threads costs more than the
// work. A block that is written where it is used, or read only in part, wants them lazily.
enum class ZeroedPages { lazily, now };

// A zeroed block of bytes, or null when there is no memory for it. Large blocks are fresh
// pages from the system, zero without being written and advised as above; small ones come
// from the heap. With ZeroedPages::now every page is in place, written, on return. Release it
// with freeZeroed and the same size.
void* allocateZeroed(size_t bytes, ZeroedPages pages = ZeroedPages::lazily);
void freeZeroed(void* data, size_t bytes);

// Puts in place, written, the pages that a fresh block of memory has not yet got (whole pages
// inside data .. data + bytes), without changing its contents; a hint that does nothing where
// the system has no such call. The first write to each page then finds it ready. Returns
// whether they were put in place.
bool populatePages(void* data, size_t bytes);
