// The weld's hashed grid of 1/64-unit cells over the welded positions, for any model.
// Internal to mesh/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "mesh/large_pages.h"
#include "mesh/weld_common.h"

namespace weld_tables {

// Chained spatial hash over the creating positions of the finite welded vertices. Buckets keep no key: fine
// cells that share a bucket only add candidates, which the exact test then rejects. In front of the buckets
// sits a bitmap of occupied fine cells: in a model whose vertices lie far apart compared to a fine cell,
// almost every neighbour cell is empty, and one bit says so.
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
        for (int a = 0; a < 3; ++a) q.axis[a] = fineAxis(p[a], kHashedCellsPerUnit);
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
                    const uint64_t h =
                        (dx | dy | dz) == 0 ? q.ownHash : cellHash(x.cell + dx, y.cell + dy, z.cell + dz);
                    if (!occupied(h)) continue;
                    // Chains run in ascending slot order: the first match in a chain is its
                    // smallest, and nothing from best on can improve the result.
                    for (uint32_t k = buckets_[h & mask_].head; k < best;) {
                        const Node& e = nodes_[k];
                        if (withinMergeDistance(e.position, p) && cellKey(e.position) == key) best = k;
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
        if (bucket.head == kNone) bucket.head = k;
        else nodes_[bucket.tail].next = k;
        bucket.tail = k;
        nodes_[k].next = kNone;
    }

    // Buckets: at least one per position; bitmap: eight bits per bucket.
    void allocate(size_t buckets) {
        buckets_.reset(new Bucket[buckets]);
        adviseLargePages(buckets_.get(), buckets * sizeof(Bucket));
        for (size_t i = 0; i < buckets; ++i) buckets_[i] = {kNone, kNone};
        mask_ = buckets - 1;
        const size_t words = buckets * 8 / 64;
        bits_.reset(new uint64_t[words]);
        for (size_t i = 0; i < words; ++i) bits_[i] = 0;
        bitMask_ = buckets * 8 - 1;
    }

    struct Bucket {
        uint32_t head;  // smallest slot of the chain
        uint32_t tail;  // largest slot of the chain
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

}  // namespace weld_tables
