// What the weld's lookup tables (weld.cpp, weld_parts.cpp) share: the merging distance, the
// cells and their hashes, and a zeroed array. Internal to mesh/.
//
// The tables, one header each, small types with one job each, apart from the procedure that
// uses them:
// - SlotStore (weld_slot_store.h): the distinct positions in order of first appearance, with
//   their normal sums, in the output vertex list.
// - PositionTable (weld_position_table.h): exact position -> slot, for the first pass.
// - IsolationFilter (weld_isolation_filter.h): the positions that may take part in a match.
// - FineGrid (weld_fine_grid.h): a hashed grid of 1/64-unit cells over the welded positions,
//   any model.
// - DenseGrid (weld_dense_grid.h): a dense array of 1/128-unit cells, for models small in such
//   cells.
// Both grids answer the same question: the smallest slot, among those entered, whose position
// lies within the merging distance of a corner in the same unit cell.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "mesh/large_pages.h"

namespace weld_tables {

constexpr float kMergeDistanceSquared = 1e-5f;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// An array that starts zeroed (see allocateZeroed): large ones are never written before use,
// and their pages are touched only where used, unless pages says now.
template <class T>
class ZeroedArray {
public:
    ZeroedArray() = default;
    explicit ZeroedArray(size_t count, ZeroedPages pages = ZeroedPages::lazily)
        : data_(static_cast<T*>(allocateZeroed(count * sizeof(T), pages))), count_(count) {
        if (!data_) throw std::bad_alloc();
    }
    ZeroedArray(ZeroedArray&& other) noexcept : data_(other.data_), count_(other.count_) {
        other.data_ = nullptr;
    }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        return *this;
    }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    ~ZeroedArray() { freeZeroed(data_, count_ * sizeof(T)); }

    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    size_t count_ = 0;
};

inline bool isFinite(const float* p) {
    // Non-short-circuit, as integers: one branch for the three tests.
    const int x = std::isfinite(p[0]), y = std::isfinite(p[1]), z = std::isfinite(p[2]);
    return (x & y & z) != 0;
}

inline bool hasInfinity(const float* p) { return std::isinf(p[0]) || std::isinf(p[1]) || std::isinf(p[2]); }

inline bool hasNaN(const float* p) { return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]); }

// One component of a cell key: the coordinate truncated toward zero to a signed 32-bit
// integer, low 16 bits; 0 for NaN, infinities and coordinates outside the 32-bit range.
inline uint64_t cellComponent(float c) {
    if (!(c >= -2147483648.0f && c < 2147483648.0f)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(c));
}

inline uint64_t cellKey(const float* p) {
    return cellComponent(p[0]) | cellComponent(p[1]) << 16 | cellComponent(p[2]) << 32;
}

// Whether a corner lies within the merging distance of an entry: the squared distance, summed
// in this order (the rounding depends on it), against the squared threshold.
inline bool withinMergeDistance(const float* entry, const float* corner) {
    const float dx = entry[0] - corner[0];
    const float dy = entry[1] - corner[1];
    const float dz = entry[2] - corner[2];
    return (dx * dx + dy * dy) + dz * dz < kMergeDistanceSquared;
}

inline uint64_t mix(uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return h;
}

inline size_t powerOfTwoAtLeast(size_t minimum) {
    size_t capacity = 16;
    while (capacity < minimum) capacity *= 2;
    return capacity;
}

// A match lies less than 0.0031624 units away on every axis, so only neighbouring fine cells
// closer than that need a look; 0.0032 leaves a margin. Fine cells are wider than that, so
// the neighbours on each axis are at most the one below and the one above.
constexpr double kReachUnits = 0.0032;

// Fine cells of the hashed grid: 1/64 unit per axis.
constexpr double kHashedCellsPerUnit = 64.0;

// Fine cell of one coordinate, and whether the lower and upper neighbours on this axis lie
// within reach. Scaling by a power of two is exact in double, and so are the floor and the
// fraction. Beyond 2^50 units neighbouring floats are far more than the merging distance
// apart, so only equal coordinates can match there: any value that equal coordinates share
// will do, and the float bits are one.
struct FineAxis {
    int64_t cell;
    int64_t low;   // first neighbour offset to visit: -1 or 0
    int64_t high;  // last neighbour offset to visit: 0 or +1
};

inline __attribute__((always_inline)) FineAxis fineAxis(float c, double cellsPerUnit) {
    const double reach = kReachUnits * cellsPerUnit;  // in fine cells, below 1
    const double scaled = static_cast<double>(c) * cellsPerUnit;
    if (std::fabs(scaled) < 0x1p56) {
        // floor without a library call: exact, as |scaled| < 2^56 fits int64 and every
        // double of that size above 2^53 is a whole number already
        int64_t floor = static_cast<int64_t>(scaled);
        if (static_cast<double>(floor) > scaled) --floor;
        const double fraction = scaled - static_cast<double>(floor);
        return {floor, fraction < reach ? -1 : 0, fraction > 1.0 - reach ? 1 : 0};
    }
    uint32_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    return {static_cast<int64_t>(bits), 0, 0};
}

// Hash of a fine cell of the hashed grid and of the isolation filter.
inline uint64_t fineCellHash(int64_t x, int64_t y, int64_t z) {
    return mix(uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
               uint64_t(z) * 0x165667B19E3779F9ull);
}

}  // namespace weld_tables
