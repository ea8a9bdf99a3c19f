// Watches the sizes of the allocations made through operator new while it is alive
// (single-threaded use: the test body only).
#pragma once

#include <cstddef>

class AllocationTracker {
public:
    AllocationTracker();
    ~AllocationTracker();
    size_t largest() const;
};
