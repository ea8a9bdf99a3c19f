// The weld's isolation filter: the positions that may take part in a match, as a set of
// slots. Internal to mesh/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/weld_common.h"

namespace weld_tables {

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
        const uint64_t bit =
            bitOf(fineAxis(p[0], kHashedCellsPerUnit).cell, fineAxis(p[1], kHashedCellsPerUnit).cell,
                  fineAxis(p[2], kHashedCellsPerUnit).cell);
        __builtin_prefetch(&marked_[bit >> 6]);
        __builtin_prefetch(&crowded_[bit >> 6]);
    }

    // Notes a finite position: each distinct position once.
    void add(const float* p) {
        forEachCellBit(p, [this](uint64_t bit) {
            if (test(marked_, bit)) set(crowded_, bit);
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
            if (!isFinite(p)) return kNoBit;
            const uint64_t bit =
                bitOf(fineAxis(p[0], kHashedCellsPerUnit).cell, fineAxis(p[1], kHashedCellsPerUnit).cell,
                      fineAxis(p[2], kHashedCellsPerUnit).cell);
            __builtin_prefetch(&crowded_[bit >> 6]);
            return bit;
        };
        for (uint32_t s = begin; s < begin + kAhead && s < end; ++s) own[s % kAhead] = ownBit(s);
        uint32_t found = 0;
        for (uint32_t s = begin; s < end; ++s) {
            const uint64_t bit = own[s % kAhead];
            if (s + kAhead < end) own[(s + kAhead) % kAhead] = ownBit(s + kAhead);
            if (bit != kNoBit && test(crowded_, bit)) {
                result.add(s);
                ++found;
            }
        }
        return found;
    }

private:
    static constexpr int kBlockShift = 5;  // 32 fine cells per block side
    static constexpr uint64_t kBlockMask = (1u << kBlockShift) - 1;
    static constexpr size_t kPageBits = size_t(1) << (3 * kBlockShift);
    static constexpr size_t kPageWords = kPageBits / 64;
    static constexpr uint64_t kNoBit = ~uint64_t(0);  // a slot that is not finite

    uint64_t bitOf(int64_t x, int64_t y, int64_t z) const {
        // Arithmetic shifts: blocks below zero are blocks like any other.
        const uint64_t page = fineCellHash(x >> kBlockShift, y >> kBlockShift, z >> kBlockShift) & pageMask_;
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
    Words marked_;   // cells of this bit touched by the reach of some position
    Words crowded_;  // by more than one
};

}  // namespace weld_tables
