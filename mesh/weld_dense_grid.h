// The lookup tables of the weld (weld.cpp): small types with one job each, apart from the
// procedure that uses them. Internal to mesh/.
//
// - SlotStore: the distinct positions in order of first appearance, with their normal sums,
//   in the output vertex list.
// - PositionTable: exact position -> slot, for the first pass.
// - FineGrid: a hashed grid of 1/64-unit cells over the welded positions, any model.
// - DenseGrid: a dense array of 1/128-unit cells, for models small in such cells.
// Both grids answer the same question: the smallest slot, among those entered, whose position
// lies within the merging distance of a corner in the same unit cell.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "mesh/large_pages.h"
#include "mesh/stl_mesh.h"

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
        if (!data_)
            throw std::bad_alloc();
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

// The distinct positions in order of first appearance, kept where the weld's output goes: one
// vertex per slot at the end of the output vertex list, with the creating corner's position
// and, in its normal, the normals of the slot's corners summed so far; the corner counts lie
// beside it. Room for one slot per corner is reserved at the start: that takes address space
// (on Windows also commit charge) but no pages until used, and the list never moves, so no
// moment has two copies alive. The output keeps that capacity.
class SlotStore {
public:
    // Without largePages, the room is left to small pages: a part of the first pass fills
    // about a sixth of its room, and large pages would hold the rest of the lines they cover.
    SlotStore(std::vector<ModelVertex>& list, size_t cornerCount, bool largePages = true)
        : list_(list), first_(list.size()) {
        list.reserve(first_ + cornerCount);
        counts_.reserve(cornerCount);
        if (!largePages)
            return;
        adviseLargePages(list.data() + first_, cornerCount * sizeof(ModelVertex));
        adviseLargePages(counts_.data(), cornerCount * sizeof(uint32_t));
    }
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;

    uint32_t size() const { return static_cast<uint32_t>(list_.size() - first_); }
    ModelVertex& operator[](uint32_t i) { return list_[first_ + i]; }
    const ModelVertex& operator[](uint32_t i) const { return list_[first_ + i]; }
    // Corners of the slot so far, the creating one included.
    uint32_t& cornerCount(uint32_t i) { return counts_[i]; }

    // Written in place, coordinate by coordinate: a vertex put together on the stack came
    // back in loads that straddled its stores.
    uint32_t append(const float* position) {
        ModelVertex& slot = list_.emplace_back(); // zeroed: no normals summed yet
        slot.position[0] = position[0];
        slot.position[1] = position[1];
        slot.position[2] = position[2];
        counts_.push_back(0);
        return size() - 1;
    }

    // Makes the slots count in all: the first ones stay as they are, the rest are dropped, or
    // new ones are zeroed for their owners to fill in.
    void resize(uint32_t count) { list_.resize(first_ + count); counts_.resize(count); }

    // Where the next slot goes: the list's room beyond its slots.
    ModelVertex* room() { return list_.data() + list_.size(); }

    // The counts, for reuse once the slots' own are no longer needed.
    std::vector<uint32_t>& counts() { return counts_; }

private:
    std::vector<ModelVertex>& list_;
    size_t first_;
    std::vector<uint32_t> counts_;
};

inline bool isFinite(const float* p) {
    // Non-short-circuit, as integers: one branch for the three tests.
    const int x = std::isfinite(p[0]), y = std::isfinite(p[1]), z = std::isfinite(p[2]);
    return (x & y & z) != 0;
}

inline bool hasInfinity(const float* p) {
    return std::isinf(p[0]) || std::isinf(p[1]) || std::isinf(p[2]);
}

inline bool hasNaN(const float* p) {
    return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]);
}

// One component of a cell key: the coordinate truncated toward zero to a signed 32-bit
// integer, low 16 bits; 0 for NaN, infinities and coordinates outside the 32-bit range.
inline uint64_t cellComponent(float c) {
    if (!(c >= -2147483648.0f && c < 2147483648.0f))
        return 0;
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

inline uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return (bits << 1) == 0 ? 0 : bits; // -0 and 0 are the same position
}

inline size_t powerOfTwoAtLeast(size_t minimum) {
    size_t capacity = 16;
    while (capacity < minimum)
        capacity *= 2;
    return capacity;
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

    bool operator==(const PositionKey& o) const {
        return ((x ^ o.x) | (y ^ o.y) | (z ^ o.z)) == 0;
    }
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
    PositionTable(size_t expected, const Slots& slots)
        : slots_(slots), recent_(new Entry[kRecentSize]()) {
        allocate(powerOfTwoAtLeast(expected * 4 / 3 + 16));
    }

    // Fetches early what a later lookup of this hash will read: the large table's entry,
    // unless the recent table already holds the hash. Returns whether it had to fetch: the
    // position is likely new.
    bool prefetch(uint64_t hash) const {
        const Entry& recent = recent_[recentIndex(hash)];
        if (recent.tag == tagOf(hash) && recent.slotPlusOne != 0)
            return false;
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
            if (entry.slotPlusOne == 0)
                return kNone;
            if (entry.tag == tag && PositionKey::of(slots_[entry.slotPlusOne - 1].position) == key) {
                recent = entry;
                return entry.slotPlusOne - 1;
            }
        }
    }

    // Adds the position of slot, which find() did not know; it becomes recent.
    void insert(uint32_t slot, uint64_t hash) {
        if (used_ + 1 > (mask_ + 1) / 4 * 3)
            grow();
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
        while (entries_[i].slotPlusOne != 0)
            i = (i + 1) & mask_;
        entries_[i].tag = tagOf(hash);
        entries_[i].slotPlusOne = slotPlusOne;
    }

    void grow() {
        ZeroedArray<Entry> old = std::move(entries_);
        const size_t oldCapacity = mask_ + 1;
        allocate(oldCapacity * 2);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].slotPlusOne != 0)
                place(old[i].slotPlusOne,
                      PositionKey::of(slots_[old[i].slotPlusOne - 1].position).hash());
    }

    const Slots& slots_;
    std::unique_ptr<Entry[]> recent_;
    ZeroedArray<Entry> entries_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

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
    int64_t low;  // first neighbour offset to visit: -1 or 0
    int64_t high; // last neighbour offset to visit: 0 or +1
};

inline __attribute__((always_inline)) FineAxis fineAxis(float c, double cellsPerUnit) {
    const double reach = kReachUnits * cellsPerUnit; // in fine cells, below 1
    const double scaled = static_cast<double>(c) * cellsPerUnit;
    if (std::fabs(scaled) < 0x1p56) {
        // floor without a library call: exact, as |scaled| < 2^56 fits int64 and every
        // double of that size above 2^53 is a whole number already
        int64_t floor = static_cast<int64_t>(scaled);
        if (static_cast<double>(floor) > scaled)
            --floor;
        const double fraction = scaled - static_cast<double>(floor);
        return {floor, fraction < reach ? -1 : 0,
                fraction > 1.0 - reach ? 1 : 0};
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

// A set of slots, one bit each.
class SlotSet {
public:
    explicit SlotSet(uint32_t slotCount) : words_((size_t(slotCount) + 63) / 64, 0) {}
    bool has(uint32_t s) const { return (words_[s >> 6] >> (s & 63)) & 1; }
    void add(uint32_t s) { words_[s >> 6] |= uint64_t(1) << (s & 63); }

    // The members in ascending order, appended to list.
    void appendMembers(std::vector<uint32_t>& list) const {
        for (size_t w = 0; w < words_.size(); ++w)
            for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
                list.push_back(static_cast<uint32_t>(64 * w + __builtin_ctzll(bits)));
    }

private:
    std::vector<uint64_t> words_;
};

// Finds the finite positions that may take part in a match. Each position marks the fine
// cells that its reach touches (its own and the neighbours closer than the reach); a
// position whose own cell was marked by no other matches no earlier one and is matched by
// no later one, since a match lies within reach of both: it creates a welded vertex of its
// own and never needs to enter a grid.
//
// Two bits per fine cell: "marked" and "marked more than once". Blocks of 32 x 32 x 32 fine
// cells (half a unit per side) map whole onto one 4 KB page of each bitmap, a hash of the
// block choosing the page, so that positions that follow each other through a mesh touch
// the same few pages. Blocks that share a page only make positions look crowded, never
// alone.
class IsolationFilter {
public:
    // Bitmaps for about expectedPositions positions: 64 to 128 bits per position, so that
    // few isolated positions look crowded.
    explicit IsolationFilter(size_t expectedPositions)
        : pageMask_(powerOfTwoAtLeast((expectedPositions * 64 + kPageBits - 1) / kPageBits) - 1),
          marked_(zeroedWords((pageMask_ + 1) * kPageWords)),
          crowded_(zeroedWords((pageMask_ + 1) * kPageWords)) {}

    // Fetches early the bitmap words that add(p) reads first.
    void prefetch(const float* p) const {
        const uint64_t bit = bitOf(fineAxis(p[0], kHashedCellsPerUnit).cell,
                                   fineAxis(p[1], kHashedCellsPerUnit).cell,
                                   fineAxis(p[2], kHashedCellsPerUnit).cell);
        __builtin_prefetch(&marked_[bit >> 6]);
        __builtin_prefetch(&crowded_[bit >> 6]);
    }

    // Notes a finite position: each distinct position once.
    void add(const float* p) {
        forEachCellBit(p, [this](uint64_t bit) {
            if (test(marked_, bit))
                set(crowded_, bit);
            set(marked_, bit);
        });
    }

    // add(p) for threads that add at once: each bit is set with one atomic step, and a cell is
    // crowded once a second position has found it marked, in whatever order they came.
    void addShared(const float* p) {
        forEachCellBit(p, [this](uint64_t bit) {
            const uint64_t mask = uint64_t(1) << (bit & 63);
            if (__atomic_fetch_or(&marked_[bit >> 6], mask, __ATOMIC_RELAXED) & mask)
                __atomic_fetch_or(&crowded_[bit >> 6], mask, __ATOMIC_RELAXED);
        });
    }

    // The bit of each fine cell within reach of p.
    template <class Visit>
    void forEachCellBit(const float* p, Visit visit) const {
        const FineAxis x = fineAxis(p[0], kHashedCellsPerUnit);
        const FineAxis y = fineAxis(p[1], kHashedCellsPerUnit);
        const FineAxis z = fineAxis(p[2], kHashedCellsPerUnit);
        for (int64_t dz = z.low; dz <= z.high; ++dz)
            for (int64_t dy = y.low; dy <= y.high; ++dy)
                for (int64_t dx = x.low; dx <= x.high; ++dx)
                    visit(bitOf(x.cell + dx, y.cell + dy, z.cell + dz));
    }

    // The candidates among the finite slots 0 .. slots.size() - 1, all of them added before;
    // returns how many there are.
    template <class Slots>
    uint32_t candidates(const Slots& slots, SlotSet& result) const {
        return candidates(slots, 0, slots.size(), result);
    }

    // The same for the slots begin .. end - 1; threads may fill one result at once where each
    // range begins and ends on a multiple of 64 (or at the last slot).
    template <class Slots>
    uint32_t candidates(const Slots& slots, uint32_t begin, uint32_t end, SlotSet& result) const {
        // The bits of slots ahead are fetched early: neighbouring slots seldom share a page.
        constexpr uint32_t kAhead = 16;
        uint64_t own[kAhead];
        const auto ownBit = [&](uint32_t s) {
            const float* p = slots[s].position;
            if (!isFinite(p))
                return kNoBit;
            const uint64_t bit = bitOf(fineAxis(p[0], kHashedCellsPerUnit).cell,
                                       fineAxis(p[1], kHashedCellsPerUnit).cell,
                                       fineAxis(p[2], kHashedCellsPerUnit).cell);
            __builtin_prefetch(&crowded_[bit >> 6]);
            return bit;
        };
        for (uint32_t s = begin; s < begin + kAhead && s < end; ++s)
            own[s % kAhead] = ownBit(s);
        uint32_t found = 0;
        for (uint32_t s = begin; s < end; ++s) {
            const uint64_t bit = own[s % kAhead];
            if (s + kAhead < end)
                own[(s + kAhead) % kAhead] = ownBit(s + kAhead);
            if (bit != kNoBit && test(crowded_, bit)) {
                result.add(s);
                ++found;
            }
        }
        return found;
    }

private:
    static constexpr int kBlockShift = 5; // 32 fine cells per block side
    static constexpr uint64_t kBlockMask = (1u << kBlockShift) - 1;
    static constexpr size_t kPageBits = size_t(1) << (3 * kBlockShift);
    static constexpr size_t kPageWords = kPageBits / 64;
    static constexpr uint64_t kNoBit = ~uint64_t(0); // a slot that is not finite

    uint64_t bitOf(int64_t x, int64_t y, int64_t z) const {
        // Arithmetic shifts: blocks below zero are blocks like any other.
        const uint64_t page =
            fineCellHash(x >> kBlockShift, y >> kBlockShift, z >> kBlockShift) & pageMask_;
        // Within the page, each 64-byte line holds a cube of 8 x 8 x 8 cells, so that a
        // position's cell and its neighbours mostly share one line.
        const uint64_t ux = uint64_t(x), uy = uint64_t(y), uz = uint64_t(z);
        const uint64_t inCube = (ux & 7) | (uy & 7) << 3 | (uz & 7) << 6;
        const uint64_t cube = (ux >> 3 & 3) | (uy >> 3 & 3) << 2 | (uz >> 3 & 3) << 4;
        return page * kPageBits + cube * 512 + inCube;
    }
    using Words = ZeroedArray<uint64_t>;
    static Words zeroedWords(size_t count) { return Words(count); }
    static bool test(const Words& map, uint64_t bit) { return (map[bit >> 6] >> (bit & 63)) & 1; }
    static void set(Words& map, uint64_t bit) { map[bit >> 6] |= uint64_t(1) << (bit & 63); }

    uint64_t pageMask_;
    Words marked_;  // cells of this bit touched by the reach of some position
    Words crowded_; // by more than one
};

// Chained spatial hash over the creating positions of the finite welded vertices. Buckets keep no key: fine cells that share a bucket only add
// candidates, which the exact test then rejects. In front of the buckets sits a bitmap of
// occupied fine cells: in a model whose vertices lie far apart compared to a fine cell, almost
// every neighbour cell is empty, and one bit says so.
class FineGrid {
public:
    // A position's fine cells, prepared ahead of its lookup so that its memory can be fetched
    // early. The hash is kept unmasked: the tables may grow in between.
    struct Query {
        FineAxis axis[3];
        uint64_t ownHash;
    };

    // Room for positions 0 .. positionCount - 1, of which at most linkedCount get linked.
    FineGrid(uint32_t positionCount, uint32_t linkedCount) : nodes_(new Node[positionCount]) {
        allocate(powerOfTwoAtLeast(size_t(linkedCount) + 16));
    }

    static Query prepare(const float* p) {
        Query q;
        for (int a = 0; a < 3; ++a)
            q.axis[a] = fineAxis(p[a], kHashedCellsPerUnit);
        q.ownHash = cellHash(q.axis[0].cell, q.axis[1].cell, q.axis[2].cell);
        return q;
    }

    void prefetch(const Query& q) const {
        __builtin_prefetch(&bits_[((q.ownHash >> 32) & bitMask_) >> 6]);
        __builtin_prefetch(&buckets_[q.ownHash & mask_]);
    }

    // Smallest slot, among the linked ones, whose position matches p in the unit cell key;
    // or kNone.
    uint32_t findMatch(const float* p, uint64_t key, const Query& q) const {
        const FineAxis &x = q.axis[0], &y = q.axis[1], &z = q.axis[2];
        uint32_t best = kNone;
        for (int64_t dz = z.low; dz <= z.high; ++dz)
            for (int64_t dy = y.low; dy <= y.high; ++dy)
                for (int64_t dx = x.low; dx <= x.high; ++dx) {
                    const uint64_t h = (dx | dy | dz) == 0
                                           ? q.ownHash
                                           : cellHash(x.cell + dx, y.cell + dy, z.cell + dz);
                    if (!occupied(h))
                        continue;
                    // Chains run in ascending slot order: the first match in a chain is its
                    // smallest, and nothing from best on can improve the result.
                    for (uint32_t k = buckets_[h & mask_].head; k < best;) {
                        const Node& e = nodes_[k];
                        if (withinMergeDistance(e.position, p) && cellKey(e.position) == key)
                            best = k;
                        k = e.next;
                    }
                }
        return best;
    }

    // Links slot k with its finite position p, prepared as q; k grows with every call.
    void insert(uint32_t k, const float* p, const Query& q) {
        std::memcpy(nodes_[k].position, p, sizeof nodes_[k].position);
        link(k, q.ownHash);
    }

private:
    static uint64_t cellHash(int64_t x, int64_t y, int64_t z) { return fineCellHash(x, y, z); }

    // The bucket comes from the hash's low bits, the bitmap bit from its high bits, so cells
    // that share a bucket mostly have different bits.
    bool occupied(uint64_t h) const {
        const uint64_t bit = (h >> 32) & bitMask_;
        return (bits_[bit >> 6] >> (bit & 63)) & 1;
    }

    // Appends slot k, the largest so far, at the end of its bucket's chain.
    void link(uint32_t k, uint64_t h) {
        const uint64_t bit = (h >> 32) & bitMask_;
        bits_[bit >> 6] |= uint64_t(1) << (bit & 63);
        Bucket& bucket = buckets_[h & mask_];
        if (bucket.head == kNone)
            bucket.head = k;
        else
            nodes_[bucket.tail].next = k;
        bucket.tail = k;
        nodes_[k].next = kNone;
    }

    // Buckets: at least one per position; bitmap: eight bits per bucket.
    void allocate(size_t buckets) {
        buckets_.reset(new Bucket[buckets]);
        adviseLargePages(buckets_.get(), buckets * sizeof(Bucket));
        for (size_t i = 0; i < buckets; ++i)
            buckets_[i] = {kNone, kNone};
        mask_ = buckets - 1;
        const size_t words = buckets * 8 / 64;
        bits_.reset(new uint64_t[words]);
        for (size_t i = 0; i < words; ++i)
            bits_[i] = 0;
        bitMask_ = buckets * 8 - 1;
    }

    struct Bucket {
        uint32_t head; // smallest slot of the chain
        uint32_t tail; // largest slot of the chain
    };

    // A linked position, in one flat array so that a chain step is a single load.
    struct Node {
        float position[3];
        uint32_t next;
    };

    std::unique_ptr<Node[]> nodes_;
    std::unique_ptr<Bucket[]> buckets_;
    std::unique_ptr<uint64_t[]> bits_;
    size_t mask_ = 0;
    size_t bitMask_ = 0;
};

// Fine grid as one dense array of cells over the box that the finite positions occupy, for
// models that are small in fine cells: a neighbour cell is one index away, with no hash and
// no shared buckets. All positions are known before the first lookup, so each cell gets a
// contiguous run of room for as many entries as it has positions (counted first); entries
// land in their cell's run in ascending slot order, and a lookup reads runs, not chains.
//
// The cells are 1/128 unit, so the reach (0.41 cells) touches at most the nearer neighbour
// on each axis: a lookup always reads the 2 x 2 x 2 cells made of its own cell and the
// nearer neighbour on every axis, a fixed pattern without bounds tests, since the box has a
// margin of one empty cell on every side.
class DenseGrid {
public:
    static constexpr double kCellsPerUnit = 128.0;
    static_assert(kReachUnits * kCellsPerUnit < 0.5, "the nearer neighbour must suffice");

    struct Query {
        size_t cell;     // own cell
        size_t step[3];  // index distance to the nearer neighbour on each axis (wraps if lower)
    };

    // Sizes the grid for the positions of the slots in candidates (all finite); false, with
    // nothing allocated, when that would take more than cellLimit cells or the box is too far
    // out for exact cells.
    bool fit(const SlotStore& slots, const std::vector<uint32_t>& candidates, size_t cellLimit) {
        // The box of the candidates; a cell is a monotonic function of its coordinate, so the
        // box's corners give the box of the cells.
        float lowest[3] = {0, 0, 0}, highest[3] = {0, 0, 0};
        bool any = false;
        for (uint32_t s : candidates) {
            const float* p = slots[s].position;
            for (int a = 0; a < 3; ++a) {
                lowest[a] = any ? std::min(lowest[a], p[a]) : p[a];
                highest[a] = any ? std::max(highest[a], p[a]) : p[a];
            }
            any = true;
        }
        double cells = 1;
        for (int a = 0; a < 3; ++a) {
            if (!(std::fabs(double(lowest[a]) * kCellsPerUnit) < 0x1p52 &&
                  std::fabs(double(highest[a]) * kCellsPerUnit) < 0x1p52))
                return false;
            origin_[a] = fineAxis(lowest[a], kCellsPerUnit).cell - 1; // one empty cell below
            extent_[a] = fineAxis(highest[a], kCellsPerUnit).cell + 2 - origin_[a]; // and above
            cells *= double(extent_[a]);
        }
        if (cells > double(cellLimit))
            return false;
        stride_[0] = 1;
        stride_[1] = static_cast<size_t>(extent_[0]);
        stride_[2] = static_cast<size_t>(extent_[0] * extent_[1]);
        // Room per cell: count the positions of each cell, then start each run where the
        // previous one ends.
        const size_t count = static_cast<size_t>(cells);
        start_.reset(new uint32_t[count + 1]);
        for (size_t i = 0; i <= count; ++i)
            start_[i] = 0;
        for (uint32_t s : candidates)
            ++start_[prepare(slots[s].position).cell + 1];
        for (size_t i = 0; i < count; ++i)
            start_[i + 1] += start_[i];
        end_.reset(new uint32_t[count]);
        for (size_t i = 0; i < count; ++i)
            end_[i] = start_[i];
        // Lookups read whole lanes of kLanes entries; the last lanes may run past the final
        // run, into padding that never matches.
        const size_t room = candidates.size() + kLanes;
        xs_.reset(new float[room]);
        ys_.reset(new float[room]);
        zs_.reset(new float[room]);
        keyLow_.reset(new uint32_t[room]);
        keyHigh_.reset(new uint32_t[room]);
        slot_.reset(new uint32_t[room]);
        for (size_t i = 0; i < room; ++i) {
            xs_[i] = ys_[i] = zs_[i] = std::numeric_limits<float>::quiet_NaN();
            keyLow_[i] = keyHigh_[i] = 0;
            slot_[i] = kNone;
        }
        return true;
    }

    // A finite position inside the box.
    Query prepare(const float* p) const {
        Query q;
        size_t cell = 0;
        for (int a = 0; a < 3; ++a) {
            // floor without a library call, exact below 2^52
            const double scaled = static_cast<double>(p[a]) * kCellsPerUnit;
            int64_t floor = static_cast<int64_t>(scaled);
            floor -= static_cast<double>(floor) > scaled;
            const bool lower = scaled - static_cast<double>(floor) < 0.5;
            cell += static_cast<size_t>(floor - origin_[a]) * stride_[a];
            q.step[a] = lower ? 0 - stride_[a] : stride_[a];
        }
        q.cell = cell;
        return q;
    }

    void prefetch(const Query& q) const {
        __builtin_prefetch(&start_[q.cell]);
        __builtin_prefetch(&end_[q.cell]);
    }

    // Smallest slot, among the inserted ones, whose position matches p in the unit cell key;
    // or kNone.
    //
    // The entries are tested kLanes at a time, with withinMergeDistance's formula in every lane
    // (vector lanes round exactly as scalar single precision does), and without a branch on
    // the outcome: in a crowded model a lookup meets dozens of entries, too many to test one
    // by one, and too unpredictable to stop early on.
    uint32_t findMatch(const float* p, uint64_t key, const Query& q) const {
        const Floats px = splat(p[0]), py = splat(p[1]), pz = splat(p[2]);
        const Floats limit = splat(kMergeDistanceSquared);
        const Words keyLow = splat(static_cast<uint32_t>(key));
        const Words keyHigh = splat(static_cast<uint32_t>(key >> 32));
        // Slots are compared with their top bit flipped, as signed numbers: the one
        // comparison that every vector unit has.
        const Words flip = splat(0x80000000u);
        const Words none = splat(kNone ^ 0x80000000u);
        Words best = none;
        for (int c = 0; c < 8; ++c) {
            const size_t cell = q.cell + (c & 1 ? q.step[0] : 0) + (c & 2 ? q.step[1] : 0) +
                                (c & 4 ? q.step[2] : 0);
            // The last lanes of a run may read into the next one, or into room not yet
            // filled (NaN, never within reach). Entries of other runs are inserted ones too:
            // if one matches, a scan of the cells in creation order would meet it too, and the smallest
            // of all matches is the answer either way.
            const uint32_t end = end_[cell];
            for (uint32_t j = start_[cell]; j < end; j += kLanes) {
                const Floats dx = load<Floats>(&xs_[j]) - px;
                const Floats dy = load<Floats>(&ys_[j]) - py;
                const Floats dz = load<Floats>(&zs_[j]) - pz;
                const Words near = (Words)((dx * dx + dy * dy) + dz * dz < limit);
                const Words sameKey = (Words)(load<Words>(&keyLow_[j]) == keyLow) &
                                      (Words)(load<Words>(&keyHigh_[j]) == keyHigh);
                const Words match = near & sameKey;
                const Words candidate = ((load<Words>(&slot_[j]) ^ flip) & match) | (none & ~match);
                best = (Words)((SignedWords)candidate < (SignedWords)best) ? candidate : best;
            }
        }
        uint32_t smallest = best[0];
        for (int l = 1; l < kLanes; ++l)
            smallest = static_cast<int32_t>(best[l]) < static_cast<int32_t>(smallest) ? best[l] : smallest;
        return smallest ^ 0x80000000u;
    }

    // Enters slot k with its finite position p, prepared as q; k grows with every call.
    void insert(uint32_t k, const float* p, const Query& q) {
        const uint32_t j = end_[q.cell]++;
        xs_[j] = p[0];
        ys_[j] = p[1];
        zs_[j] = p[2];
        const uint64_t key = cellKey(p);
        keyLow_[j] = static_cast<uint32_t>(key);
        keyHigh_[j] = static_cast<uint32_t>(key >> 32);
        slot_[j] = k;
    }

private:
    static constexpr int kLanes = 4;
    typedef float Floats __attribute__((vector_size(16)));
    typedef uint32_t Words __attribute__((vector_size(16)));
    typedef int32_t SignedWords __attribute__((vector_size(16)));

    static Floats splat(float v) { return Floats{v, v, v, v}; }
    static Words splat(uint32_t v) { return Words{v, v, v, v}; }
    template <class Vector, class T>
    static Vector load(const T* p) {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    int64_t origin_[3] = {0, 0, 0};
    int64_t extent_[3] = {0, 0, 0};
    size_t stride_[3] = {0, 0, 0};
    std::unique_ptr<uint32_t[]> start_; // first entry of each cell's run
    std::unique_ptr<uint32_t[]> end_;   // one past the last entry so far
    // The entries, one array per field, in runs by cell.
    std::unique_ptr<float[]> xs_, ys_, zs_;
    std::unique_ptr<uint32_t[]> keyLow_, keyHigh_; // unit cell key
    std::unique_ptr<uint32_t[]> slot_;
};

} // namespace weld_tables
