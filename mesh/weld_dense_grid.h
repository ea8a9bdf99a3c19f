// The weld's dense grid of 1/128-unit cells, for models small in such cells. Internal to
// mesh/.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "mesh/weld_common.h"
#include "mesh/weld_slot_store.h"

namespace weld_tables {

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
            origin_[a] = fineAxis(lowest[a], kCellsPerUnit).cell - 1;                // one empty cell below
            extent_[a] = fineAxis(highest[a], kCellsPerUnit).cell + 2 - origin_[a];  // and above
            cells *= double(extent_[a]);
        }
        if (cells > double(cellLimit)) return false;
        stride_[0] = 1;
        stride_[1] = static_cast<size_t>(extent_[0]);
        stride_[2] = static_cast<size_t>(extent_[0] * extent_[1]);
        // Room per cell: count the positions of each cell, then start each run where the
        // previous one ends.
        const size_t count = static_cast<size_t>(cells);
        start_.reset(new uint32_t[count + 1]);
        for (size_t i = 0; i <= count; ++i) start_[i] = 0;
        for (uint32_t s : candidates) ++start_[prepare(slots[s].position).cell + 1];
        for (size_t i = 0; i < count; ++i) start_[i + 1] += start_[i];
        end_.reset(new uint32_t[count]);
        for (size_t i = 0; i < count; ++i) end_[i] = start_[i];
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
            const size_t cell =
                q.cell + (c & 1 ? q.step[0] : 0) + (c & 2 ? q.step[1] : 0) + (c & 4 ? q.step[2] : 0);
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
    std::unique_ptr<uint32_t[]> start_;  // first entry of each cell's run
    std::unique_ptr<uint32_t[]> end_;    // one past the last entry so far
    // The entries, one array per field, in runs by cell.
    std::unique_ptr<float[]> xs_, ys_, zs_;
    std::unique_ptr<uint32_t[]> keyLow_, keyHigh_;  // unit cell key
    std::unique_ptr<uint32_t[]> slot_;
};

}  // namespace weld_tables
