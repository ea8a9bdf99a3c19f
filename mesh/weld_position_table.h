// The weld's exact-position table: the slot of a position seen before, for the first pass.
// Internal to mesh/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "mesh/weld_common.h"
#include "mesh/weld_slot_store.h"

namespace weld_tables {

inline uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits << 1) == 0 ? 0 : bits;  // -0 and 0 are the same position
}

// A position as the exact-position table compares it: the bits of each coordinate, with -0
// as 0. For finite coordinates equal bits are equal values and equal values equal bits.
struct PositionKey {
    uint32_t x, y, z;

    static PositionKey of(const float* p) { return {floatBits(p[0]), floatBits(p[1]), floatBits(p[2])}; }

    // No coordinate is infinite or NaN: not all exponent bits set.
    bool finite() const {
        constexpr uint32_t kExponent = 0x7F800000u;
        return ((x & kExponent) != kExponent) & ((y & kExponent) != kExponent) &
               ((z & kExponent) != kExponent);
    }

    uint64_t hash() const {
        const uint64_t xy = uint64_t(x) << 32 | y;
        return mix(xy * 0x9E3779B97F4A7C15ull ^ z * 0xC2B2AE3D27D4EB4Full);
    }

    bool operator==(const PositionKey& o) const { return ((x ^ o.x) | (y ^ o.y) | (z ^ o.z)) == 0; }
};

// Exact-position table: maps the position of a corner seen before to its slot. Open
// addressing with linear probing over 8-byte entries: the hash's high half as a tag and
// slot + 1, so that zeroed memory is an empty table. The position itself is read from the
// slot, whose line the caller needs next anyway (it sums the corner's normal there); the tag
// keeps other positions' slots from being read.
//
// In front of it sits a small direct-mapped table of the positions found or added lately.
// Through a mesh a position comes back within a few neighbouring triangles: most lookups end
// there, in memory that stays in the cache, and only the others wait for the large table,
// whose accesses are random.
//
// Slots is what the table reads positions from: anything whose operator[] gives a vertex.
template <class Slots = SlotStore>
class PositionTable {
public:
    PositionTable(size_t expected, const Slots& slots) : slots_(slots), recent_(new Entry[kRecentSize]()) {
        allocate(powerOfTwoAtLeast(expected * 4 / 3 + 16));
    }

    // Fetches early what a later lookup of this hash will read: the large table's entry,
    // unless the recent table already holds the hash. Returns whether it had to fetch: the
    // position is likely new.
    bool prefetch(uint64_t hash) const {
        const Entry& recent = recent_[recentIndex(hash)];
        if (recent.tag == tagOf(hash) && recent.slotPlusOne != 0) return false;
        __builtin_prefetch(&entries_[hash & mask_]);
        return true;
    }

    // The large table's entry alone, whatever the recent table holds.
    void prefetchEntry(uint64_t hash) const { __builtin_prefetch(&entries_[hash & mask_]); }

    // Slot of the corner with this position, or kNone; a slot found becomes recent.
    uint32_t find(const PositionKey& key, uint64_t hash) {
        const uint32_t tag = tagOf(hash);
        Entry& recent = recent_[recentIndex(hash)];
        if (recent.tag == tag && recent.slotPlusOne != 0 &&
            PositionKey::of(slots_[recent.slotPlusOne - 1].position) == key)
            return recent.slotPlusOne - 1;
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Entry& entry = entries_[i];
            if (entry.slotPlusOne == 0) return kNone;
            if (entry.tag == tag && PositionKey::of(slots_[entry.slotPlusOne - 1].position) == key) {
                recent = entry;
                return entry.slotPlusOne - 1;
            }
        }
    }

    // Adds the position of slot, which find() did not know; it becomes recent.
    void insert(uint32_t slot, uint64_t hash) {
        if (used_ + 1 > (mask_ + 1) / 4 * 3) grow();
        place(slot + 1, hash);
        recent_[recentIndex(hash)] = {tagOf(hash), slot + 1};
        ++used_;
    }

private:
    struct Entry {
        uint32_t tag;
        uint32_t slotPlusOne;
    };

    // 128 KB of recent entries: room for the positions of many rows of triangles.
    static constexpr size_t kRecentSize = size_t(1) << 14;

    static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
    static size_t recentIndex(uint64_t hash) { return (hash >> 16) & (kRecentSize - 1); }

    void allocate(size_t capacity) {
        // Every entry is read by a lookup before any insert writes near it.
        entries_ = ZeroedArray<Entry>(capacity, ZeroedPages::now);
        mask_ = capacity - 1;
    }

    void place(uint32_t slotPlusOne, uint64_t hash) {
        size_t i = hash & mask_;
        while (entries_[i].slotPlusOne != 0) i = (i + 1) & mask_;
        entries_[i].tag = tagOf(hash);
        entries_[i].slotPlusOne = slotPlusOne;
    }

    void grow() {
        ZeroedArray<Entry> old = std::move(entries_);
        const size_t oldCapacity = mask_ + 1;
        allocate(oldCapacity * 2);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].slotPlusOne != 0)
                place(old[i].slotPlusOne, PositionKey::of(slots_[old[i].slotPlusOne - 1].position).hash());
    }

    const Slots& slots_;
    std::unique_ptr<Entry[]> recent_;
    ZeroedArray<Entry> entries_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

}  // namespace weld_tables
