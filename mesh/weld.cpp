#include "mesh/weld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "mesh/large_pages.h"
#include "mesh/parallel.h"
#include "mesh/weld_common.h"
#include "mesh/weld_dense_grid.h"
#include "mesh/weld_fine_grid.h"
#include "mesh/weld_isolation_filter.h"
#include "mesh/weld_parts.h"
#include "mesh/weld_position_table.h"
#include "mesh/weld_slot_store.h"

// How the weld finds its answers without scanning whole cells:
//
// A corner is welded to the first entry of its grid cell that lies within the merging distance.
// Entries are only ever appended, with growing indices, so "first" means "smallest welded
// index". Two lookups give that index:
//
// 1. Exact positions. A corner whose position equals (float ==) an earlier corner's position
//    has the same cell and the same distances to every entry, and the entries that existed
//    for the earlier corner are still there in the same order; so it gets the earlier
//    corner's welded vertex. -0 and 0 compare equal, hash alike and give the same distances.
//    This holds for finite positions only: a corner with an infinite coordinate is not within
//    any distance of anything, not even of itself (inf - inf is NaN), and NaN equals nothing.
// 2. A fine spatial hash over the welded vertices, with cells of 1/64 unit per axis. A match
//    lies less than 0.0031624 apart on every axis (d2 < 1e-5f bounds each rounded square, and
//    rounding of the difference is relative), so it lies in the corner's fine cell or in a
//    neighbour that is closer than that: 1 to 8 fine cells, about 2.7 on average. Their
//    chains are a superset of the matches; each candidate is tested with the exact
//    single-precision formula and the same unit cell, and the smallest matching index wins.
//
// Corners with a non-finite coordinate never match and are never matched, so they always
// create a welded vertex of their own and enter neither index.
//
// Normals are summed per welded vertex as the corners arrive: the creating corner first, the
// others in index-list order.

namespace {

using namespace weld_tables;

// Reserves room for count more elements, advised to be backed by large pages when large.
template <class T>
void reserveMore(std::vector<T>& list, size_t count) {
    list.reserve(list.size() + count);
    adviseLargePages(list.data() + list.size(), count * sizeof(T));
}

// The preconditions that weld.h states for both welds.
[[maybe_unused]] bool validIndices(ListView<ModelVertex> vertices, ListView<uint32_t> indices) {
    return std::all_of(indices.begin(), indices.end(), [&](uint32_t i) { return i < vertices.size(); });
}
// The normal of a welded vertex: the average of its summed normals, normalised; (0, 0, 0)
// when that has zero length.
void smoothNormal(const float* sum, uint32_t count, float* normal) {
    const float n = static_cast<float>(count);
    const float average[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
    const float length =
        std::sqrt(average[0] * average[0] + average[1] * average[1] + average[2] * average[2]);
    for (int a = 0; a < 3; ++a) normal[a] = length <= 0.0f ? 0.0f : average[a] / length;
}

// Output when every slot is a welded vertex of its own: the slots are the welded vertices
// already, and each summed normal becomes the smoothed one, each vertex on its own, so in parts.
void finishSlots(SlotStore& slots) {
    const uint32_t count = slots.size();
    const unsigned parts = partsOnceLarge(count, 65536, 8192);
    runParts(parts, [&](unsigned part) {
        const PartRange range = partRange(count, parts, part);
        for (uint32_t k = static_cast<uint32_t>(range.begin); k < range.end; ++k) {
            float* normal = slots[k].normal;
            const float sum[3] = {normal[0], normal[1], normal[2]};
            smoothNormal(sum, slots.cornerCount(k), normal);
        }
    });
}

// Corners per part of the first pass, at the least: a small model (the scan-like benchmark
// model, 207k corners) welds on one thread, where threads would gain a few milliseconds and
// lose more on a busy machine.
constexpr size_t kCornersPerPart = 131072;

// Corners per part once a model is large enough for parts: enough parts for every thread to
// take several, so that the last ones to end wait for a small part.
constexpr size_t kCornersPerRange = 32768;

// The parts of the first pass: 1 for a model too small for parts.
unsigned firstPassParts(size_t corners) { return partsOnceLarge(corners, kCornersPerPart, kCornersPerRange); }

// A closed mesh has about half as many vertices as triangles: six corners per position.
size_t expectedPositions(size_t cornerCount) { return cornerCount / 6 + 16; }

// Lookups ahead whose memory is fetched early.
constexpr size_t kPrefetchDistance = 8;

// Corners ahead whose exact-position entry is fetched early: the table is large and its
// accesses random, so this reaches further.
constexpr size_t kPositionPrefetchDistance = 24;
constexpr size_t kHashRing = 32;  // more than the distance, a power of two
static_assert(kHashRing > kPositionPrefetchDistance, "a key must live until its lookup");

// First pass of both welds, over the corners in index-list order: one slot per distinct
// position in order of first appearance, each corner's slot appended to slotOfCorner, and
// the corners' normals summed per slot. A corner with a NaN coordinate (or, when
// infinitiesMatch is false, an infinite one) gets a slot of its own. It runs in parts: each
// call to collect goes on where the last one ended.
class PositionCollector {
public:
    PositionCollector(ListView<ModelVertex> vertices, ListView<uint32_t> indices, bool infinitiesMatch,
                      SlotStore& slots, std::vector<uint32_t>& slotOfCorner)
        : vertex_(vertices.data()), index_(indices.data()), infinitiesMatch_(infinitiesMatch), slots_(slots),
          slotOfCorner_(slotOfCorner), positions_(expectedPositions(indices.size()), slots) {}

    // Corners up to end - 1. Each new finite position is noted in isolation, when given: its
    // bitmap accesses overlap with the table's.
    void collect(size_t end, IsolationFilter* isolation) {
        // The key and hash of each corner are computed once, when its lookup is prepared.
        struct Prepared {
            PositionKey key;
            uint64_t hash;
        };
        Prepared prepared[kHashRing];
        const auto prefetch = [&](size_t i) {
            const float* p = vertex_[index_[i]].position;
            Prepared& ahead = prepared[i % kHashRing];
            ahead.key = PositionKey::of(p);
            ahead.hash = ahead.key.hash();
            if (!isolation) positions_.prefetchEntry(ahead.hash);
            else if (positions_.prefetch(ahead.hash) && ahead.key.finite()) isolation->prefetch(p);
        };
        for (size_t i = next_; i < next_ + kPositionPrefetchDistance && i < end; ++i) prefetch(i);
        for (size_t i = next_; i < end; ++i) {
            if (i + kPositionPrefetchDistance < end) prefetch(i + kPositionPrefetchDistance);
            const ModelVertex& corner = vertex_[index_[i]];
            const float* p = corner.position;
            const PositionKey key = prepared[i % kHashRing].key;
            uint32_t k;
            if (!key.finite() && (infinite_ |= hasInfinity(p), !infinitiesMatch_ || hasNaN(p))) {
                k = slots_.append(p);
            } else {
                // Finite here, or infinite without NaN when infinities match: their bits are
                // equal exactly when the coordinates are.
                const uint64_t hash = prepared[i % kHashRing].hash;
                k = positions_.find(key, hash);
                if (k == kNone) {
                    k = slots_.append(p);
                    positions_.insert(k, hash);
                    if (isolation && key.finite()) isolation->add(p);
                }
            }
            float* sum = slots_[k].normal;
            sum[0] += corner.normal[0];
            sum[1] += corner.normal[1];
            sum[2] += corner.normal[2];
            ++slots_.cornerCount(k);
            slotOfCorner_.push_back(k);
        }
        next_ = std::max(next_, end);
    }

    // Whether a corner so far has an infinite coordinate.
    bool sawInfinity() const { return infinite_; }

private:
    const ModelVertex* vertex_;
    const uint32_t* index_;
    bool infinitiesMatch_;
    SlotStore& slots_;
    std::vector<uint32_t>& slotOfCorner_;
    PositionTable<> positions_;
    size_t next_ = 0;
    bool infinite_ = false;
};

// The whole first pass; returns whether any corner has an infinite coordinate.
bool collectPositions(ListView<ModelVertex> vertices, ListView<uint32_t> indices, bool infinitiesMatch,
                      SlotStore& slots, std::vector<uint32_t>& slotOfCorner, IsolationFilter* isolation) {
    PositionCollector collector(vertices, indices, infinitiesMatch, slots, slotOfCorner);
    collector.collect(indices.size(), isolation);
    return collector.sawInfinity();
}

// Pass 2 of the weld: the welded vertex of each distinct position, in slot order, for slots
// 0 .. end - 1. A position that matches no earlier creating position creates the next welded
// vertex; welded indices grow with the slots of their creating positions, so the smallest
// matching slot is the first entry a scan of the cells in creation order would meet. Only finite slots are
// looked up and entered; a slot with a NaN or infinite coordinate creates a welded vertex of its own. After
// each slot s, stop(s) may end the pass early: the result is then false.
template <class Grid, class Stop>
bool weldPositions(const SlotStore& slots, uint32_t end, Grid& grid, std::vector<uint32_t>& weldedOfSlot,
                   uint32_t& weldedCount, Stop& stop) {
    weldedCount = 0;
    typename Grid::Query ahead[kPrefetchDistance];
    const auto prepareAhead = [&](uint32_t s) {
        if (s < end && isFinite(slots[s].position)) {
            ahead[s % kPrefetchDistance] = grid.prepare(slots[s].position);
            grid.prefetch(ahead[s % kPrefetchDistance]);
        }
    };
    for (uint32_t s = 0; s < kPrefetchDistance; ++s) prepareAhead(s);
    for (uint32_t s = 0; s < end; ++s) {
        uint32_t welded;
        if (!isFinite(slots[s].position)) {
            welded = weldedCount++;  // matches nothing, and nothing will match it
        } else {
            const float* p = slots[s].position;
            const typename Grid::Query q = ahead[s % kPrefetchDistance];
            const uint32_t match = grid.findMatch(p, cellKey(p), q);
            if (match != kNone) {
                welded = weldedOfSlot[match];
            } else {
                welded = weldedCount++;
                grid.insert(s, p, q);
            }
        }
        weldedOfSlot[s] = welded;
        prepareAhead(s + kPrefetchDistance);
        if (stop(s)) return false;
    }
    return true;
}

// Pass 2 for the candidates alone, in slot order (as weldPositions, with only the candidates
// looked up and every other slot passed over): every slot before a candidate that did not merge
// created a welded vertex, so a candidate that creates one gets its slot less the merges before
// it. Sets weldedOfSlot for the candidates and appends the slots that merged, in slot order, to
// merged.
template <class Grid>
void weldCandidates(const SlotStore& slots, const std::vector<uint32_t>& candidates, Grid& grid,
                    std::vector<uint32_t>& weldedOfSlot, std::vector<uint32_t>& merged) {
    const size_t count = candidates.size();
    typename Grid::Query ahead[kPrefetchDistance];
    const auto prepareAhead = [&](size_t i) {
        if (i < count) {
            ahead[i % kPrefetchDistance] = grid.prepare(slots[candidates[i]].position);
            grid.prefetch(ahead[i % kPrefetchDistance]);
        }
    };
    for (size_t i = 0; i < kPrefetchDistance; ++i) prepareAhead(i);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = candidates[i];
        const float* p = slots[s].position;
        const typename Grid::Query q = ahead[i % kPrefetchDistance];
        const uint32_t match = grid.findMatch(p, cellKey(p), q);
        if (match != kNone) {
            weldedOfSlot[s] = weldedOfSlot[match];
            merged.push_back(s);
        } else {
            weldedOfSlot[s] = s - static_cast<uint32_t>(merged.size());
            grid.insert(s, p, q);
        }
        prepareAhead(i + kPrefetchDistance);
    }
}

// Pass 2 over all slots with a grid that suits the model: weldedOfSlot (one element per slot)
// gets every slot's welded vertex, unless no slot merged; returns the number of welded
// vertices.
uint32_t weldSlots(const SlotStore& slots, const SlotSet& candidateSet, uint32_t candidateCount,
                   std::vector<uint32_t>& weldedOfSlot) {
    std::vector<uint32_t> candidates;
    candidates.reserve(candidateCount);
    candidateSet.appendMembers(candidates);
    std::vector<uint32_t> merged;
    // A model that is small in fine cells gets a dense grid of 1/128-unit cells (finer
    // cells leave fewer candidates but cost more cells per lookup), as long as it takes
    // no more memory than the hashed grid would; any other model the hashed grid.
    const size_t cellLimit = 2 * size_t(candidateCount) + 64;
    DenseGrid dense;
    if (dense.fit(slots, candidates, cellLimit)) {
        weldCandidates(slots, candidates, dense, weldedOfSlot, merged);
    } else {
        FineGrid hashed(slots.size(), candidateCount);
        weldCandidates(slots, candidates, hashed, weldedOfSlot, merged);
    }
    // Every other slot: its own welded vertex, numbered after the merges before it.
    if (!merged.empty()) {
        size_t next = 0;
        for (uint32_t s = 0; s < slots.size(); ++s) {
            if (next < merged.size() && merged[next] == s) ++next;
            else weldedOfSlot[s] = s - static_cast<uint32_t>(next);
        }
    }
    return slots.size() - static_cast<uint32_t>(merged.size());
}

// Pass 3 of the weld, when some slots merged: the welded vertices with their creating
// positions, and the normals summed again per welded vertex in index-list order. The slots
// become the welded vertices in place: a welded vertex is created by its first slot, and no
// later than that slot. The welded index list holds each corner's slot on entry and its
// welded index on return.
void writeWelded(ListView<ModelVertex> vertices, ListView<uint32_t> indices, SlotStore& slots,
                 const std::vector<uint32_t>& weldedOfSlot, uint32_t weldedCount,
                 std::vector<uint32_t>& weldedIndices, size_t firstIndex) {
    const uint32_t positionCount = slots.size();
    uint32_t created = 0;
    for (uint32_t s = 0; s < positionCount; ++s)
        if (weldedOfSlot[s] == created) {
            ModelVertex& welded = slots[created++];
            std::memmove(welded.position, slots[s].position, sizeof welded.position);
            welded.normal[0] = welded.normal[1] = welded.normal[2] = 0.0f;
        }
    slots.resize(weldedCount);
    std::vector<uint32_t>& cornerCount = slots.counts();
    std::fill(cornerCount.begin(), cornerCount.end(), 0u);
    for (size_t i = 0; i < indices.size(); ++i) {
        uint32_t& index = weldedIndices[firstIndex + i];
        index = weldedOfSlot[index];
        float* sum = slots[index].normal;
        const float* normal = vertices[indices[i]].normal;
        sum[0] += normal[0];
        sum[1] += normal[1];
        sum[2] += normal[2];
        ++cornerCount[index];
    }
    finishSlots(slots);
}

// weldCollapsedModel, counted while pass 2 runs. Slots are welded in order and a triangle's
// slots first appear at or before it, so once its largest slot is welded its welded indices
// are final, and the count of crushed triangles only grows: once it exceeds 1 % of all
// triangles with distinct positions, the model is known to collapse. Triangles with distinct
// positions are those with distinct slots, as long as no corner has an infinite coordinate
// (equal infinite positions get slots of their own in the weld).
class CollapseWatch {
public:
    CollapseWatch(const std::vector<uint32_t>& slotOfCorner, const std::vector<uint32_t>& weldedOfSlot)
        : slotOfCorner_(slotOfCorner.data()), weldedOfSlot_(weldedOfSlot.data()),
          triangles_(slotOfCorner.size() / 3) {
        for (size_t t = 0; t < triangles_; ++t) distinct_ += distinctSlots(&slotOfCorner_[3 * t]);
    }

    // A watch over the first corners / 3 triangles of a model of modelTriangles triangles, of
    // which no more than all can have distinct positions.
    CollapseWatch(const uint32_t* slotOfCorner, size_t corners, const std::vector<uint32_t>& weldedOfSlot,
                  size_t modelTriangles)
        : slotOfCorner_(slotOfCorner), weldedOfSlot_(weldedOfSlot.data()), triangles_(corners / 3),
          distinct_(modelTriangles) {}

    // Slots 0 .. s are welded; true once the model is known to collapse.
    bool operator()(uint32_t s) {
        for (; next_ < triangles_; ++next_) {
            const uint32_t* t = &slotOfCorner_[3 * next_];
            if (std::max(t[0], std::max(t[1], t[2])) > s) break;
            if (distinctSlots(t)) {
                const uint32_t a = weldedOfSlot_[t[0]], b = weldedOfSlot_[t[1]], c = weldedOfSlot_[t[2]];
                collapsed_ += a == b || b == c || a == c;
            }
        }
        return collapsed();
    }

    bool collapsed() const { return collapsed_ * 100 > distinct_; }

private:
    static bool distinctSlots(const uint32_t* t) { return t[0] != t[1] && t[1] != t[2] && t[0] != t[2]; }

    const uint32_t* slotOfCorner_;
    const uint32_t* weldedOfSlot_;
    size_t triangles_;
    size_t next_ = 0;
    uint64_t distinct_ = 0;
    uint64_t collapsed_ = 0;
};

// Welds the slots that the first corners gave, every finite one a candidate, while watching
// their triangles; true when these alone crush more than 1 % of all modelTriangles, so that
// the whole model collapses whatever the rest holds (its triangles with distinct positions
// are no more than all of them, and the first slots weld alike in the whole weld).
// The first slotCount slots are those of the first corners.
bool firstCornersCollapse(const SlotStore& slots, uint32_t slotCount, const uint32_t* slotOfCorner,
                          size_t corners, size_t modelTriangles) {
    std::vector<uint32_t> weldedOfSlot(slotCount);
    FineGrid grid(slotCount, slotCount);
    CollapseWatch watch(slotOfCorner, corners, weldedOfSlot, modelTriangles);
    uint32_t weldedCount;
    return !weldPositions(slots, slotCount, grid, weldedOfSlot, weldedCount, watch);
}

// The candidates of pass 2 after a first pass in parts: every finite slot noted for isolation.
// Both steps in parts, over ranges of 64 slots or more.
// With collapses (the start-up's weld: whether the first corners alone crush the model, as
// firstCornersCollapse finds), that check runs as one more part of the first step, beside the
// others; when it finds the model collapsed, the second step is left out and the result is
// nothing.
std::optional<uint32_t> findCandidates(const SlotStore& slots, size_t corners, SlotSet& candidates,
                                       const std::function<bool()>& collapses = nullptr) {
    IsolationFilter isolation(expectedPositions(corners));
    const uint32_t count = slots.size();
    const uint32_t words = (count + 63) / 64;
    const unsigned parts = partsOnceLarge(words, 1024, 128);
    const auto slotRange = [&](unsigned part) {
        const PartRange range = partRange(words, parts, part);
        return PartRange{std::min<size_t>(count, 64 * range.begin), std::min<size_t>(count, 64 * range.end)};
    };
    // The check, when asked for, is part 0: the first taken, as it is the longest.
    const unsigned check = collapses ? 1 : 0;
    bool collapsed = false;
    runParts(parts + check, [&](unsigned part) {
        if (part < check) {
            collapsed = collapses();
            return;
        }
        const PartRange range = slotRange(part - check);
        for (size_t s = range.begin; s < range.end; ++s)
            if (isFinite(slots[uint32_t(s)].position)) isolation.addShared(slots[uint32_t(s)].position);
    });
    if (collapsed) return std::nullopt;
    std::vector<uint32_t> found(parts);
    runParts(parts, [&](unsigned part) {
        const PartRange range = slotRange(part);
        found[part] = isolation.candidates(slots, uint32_t(range.begin), uint32_t(range.end), candidates);
    });
    uint32_t total = 0;
    for (uint32_t f : found) total += f;
    return total;
}

// Passes 2 and 3 after the first pass. With checkCollapse (the start-up's weld, after a first
// pass without infinite coordinates), a model that welding crushed gets the exact weld
// instead, which is the slots as they are; the result says whether it did.
bool weldAfterFirstPass(ListView<ModelVertex> vertices, ListView<uint32_t> indices, SlotStore& slots,
                        const SlotSet& candidates, uint32_t candidateCount, bool checkCollapse,
                        std::vector<uint32_t>& weldedIndices, size_t firstIndex) {
    // No candidates: no slot merges, every slot is a welded vertex of its own and its sums
    // are its normal group's.
    if (candidateCount == 0) {
        finishSlots(slots);
        return false;
    }
    std::vector<uint32_t> weldedOfSlot(slots.size());
    const uint32_t weldedCount = weldSlots(slots, candidates, candidateCount, weldedOfSlot);
    // No slot merged: the slots are the output, and every triangle keeps distinct welded
    // indices where it had distinct slots, so nothing collapsed.
    if (weldedCount == slots.size()) {
        finishSlots(slots);
        return false;
    }
    if (checkCollapse) {
        CollapseWatch watch(weldedIndices, weldedOfSlot);
        if (watch(slots.size() - 1)) {
            finishSlots(slots);
            return true;
        }
    }
    writeWelded(vertices, indices, slots, weldedOfSlot, weldedCount, weldedIndices, firstIndex);
    return false;
}

}  // namespace

void weldVertices(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    assert(weldedVertices.empty() && weldedIndices.empty() && "the outputs must be empty");
    assert(validIndices(vertices, indices) && "every index must name an input vertex");
    // Pass 1: distinct positions. Equal finite positions always weld alike (see the top of
    // this file), so the procedure only has to run once per distinct position, in order of
    // first appearance; the slot of each corner goes into the output index list for now.
    const unsigned parts = firstPassParts(indices.size());
    if (parts > 1) {
        SlotStore slots(weldedVertices, indices.size());
        collectPositionsInParts(vertices, indices, false, parts, slots, weldedIndices);
        SlotSet candidates(slots.size());
        const uint32_t candidateCount = *findCandidates(slots, indices.size(), candidates);
        weldAfterFirstPass(vertices, indices, slots, candidates, candidateCount, false, weldedIndices, 0);
        return;
    }
    const size_t firstIndex = weldedIndices.size();
    reserveMore(weldedIndices, indices.size());
    SlotStore slots(weldedVertices, indices.size());
    IsolationFilter isolation(expectedPositions(indices.size()));
    collectPositions(vertices, indices, false, slots, weldedIndices, &isolation);

    // Passes 2 and 3: the welded vertex of each distinct position that another lies near,
    // then the output.
    SlotSet candidates(slots.size());
    const uint32_t candidateCount = isolation.candidates(slots, candidates);
    weldAfterFirstPass(vertices, indices, slots, candidates, candidateCount, false, weldedIndices,
                       firstIndex);
}

void weldVerticesExact(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                       std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    assert(weldedVertices.empty() && weldedIndices.empty() && "the outputs must be empty");
    assert(validIndices(vertices, indices) && "every index must name an input vertex");
    // Equal positions share a cell, and the entries of a cell never hold two equal positions,
    // so the cell scan reduces to one lookup of the position: the distinct positions are the
    // welded vertices. Infinite coordinates compare equal to themselves here; NaN never does.
    const unsigned parts = firstPassParts(indices.size());
    SlotStore slots(weldedVertices, indices.size());
    if (parts > 1) {
        collectPositionsInParts(vertices, indices, true, parts, slots, weldedIndices);
    } else {
        reserveMore(weldedIndices, indices.size());
        collectPositions(vertices, indices, true, slots, weldedIndices, nullptr);
    }
    finishSlots(slots);
}

bool weldCollapsedModel(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                        const std::vector<uint32_t>& weldedIndices) {
    const auto samePosition = [](const float* a, const float* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    };
    const size_t triangles = std::min(indices.size(), weldedIndices.size()) / 3;
    uint64_t distinct = 0;
    uint64_t collapsed = 0;
    for (size_t t = 0; t < triangles; ++t) {
        const float* a = vertices[indices[3 * t]].position;
        const float* b = vertices[indices[3 * t + 1]].position;
        const float* c = vertices[indices[3 * t + 2]].position;
        if (samePosition(a, b) || samePosition(b, c) || samePosition(a, c)) continue;
        ++distinct;
        const uint32_t* w = &weldedIndices[3 * t];
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) ++collapsed;
    }
    return collapsed * 100 > distinct;
}

// The start-up's choice made plainly: weldVertices, and weldVerticesExact when that crushed
// the model (into emptied outputs).
static bool weldBothWays(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                         std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    weldVertices(vertices, indices, weldedVertices, weldedIndices);
    if (!weldCollapsedModel(vertices, indices, weldedIndices)) return false;
    weldedVertices.clear();
    weldedIndices.clear();
    weldVerticesExact(vertices, indices, weldedVertices, weldedIndices);
    return true;
}

bool weldModel(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
               std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    assert(weldedVertices.empty() && weldedIndices.empty() && "the outputs must be empty");
    assert(validIndices(vertices, indices) && "every index must name an input vertex");
    // Pass 1 serves both welds: without infinite coordinates its slots are the exact weld's
    // welded vertices, its sums their normal sums, and distinct slots mean distinct positions.
    // Its table and the isolation bitmaps are released as soon as they have served.
    const unsigned parts = firstPassParts(indices.size());
    if (parts > 1) {
        auto slots = std::make_unique<SlotStore>(weldedVertices, indices.size());
        if (!collectPositionsInParts(vertices, indices, false, parts, *slots, weldedIndices)) {
            // A crushed model shows in its first sixteenth, checked beside the isolation
            // filter's first step: its slots are those numbered below the largest it names.
            const auto firstSixteenthCollapses = [&] {
                const size_t firstCorners = indices.size() / 16 / 3 * 3;
                uint32_t firstSlots = 0;
                for (size_t i = 0; i < firstCorners; ++i)
                    firstSlots = std::max(firstSlots, weldedIndices[i] + 1);
                return firstCornersCollapse(*slots, firstSlots, weldedIndices.data(), firstCorners,
                                            indices.size() / 3);
            };
            SlotSet candidates(slots->size());
            const std::optional<uint32_t> candidateCount =
                findCandidates(*slots, indices.size(), candidates, firstSixteenthCollapses);
            if (!candidateCount) {
                finishSlots(*slots);
                return true;
            }
            return weldAfterFirstPass(vertices, indices, *slots, candidates, *candidateCount, true,
                                      weldedIndices, 0);
        }
        slots.reset();
        weldedVertices.clear();
        weldedIndices.clear();
        return weldBothWays(vertices, indices, weldedVertices, weldedIndices);
    }
    reserveMore(weldedIndices, indices.size());
    auto slots = std::make_unique<SlotStore>(weldedVertices, indices.size());
    auto collector = std::make_unique<PositionCollector>(vertices, indices, false, *slots, weldedIndices);

    // A crushed model is crushed almost everywhere: its first sixteenth alone usually shows
    // it, and then the exact weld is the first pass with nothing else.
    const size_t firstCorners = indices.size() / 16 / 3 * 3;
    collector->collect(firstCorners, nullptr);
    if (!collector->sawInfinity() && firstCornersCollapse(*slots, slots->size(), weldedIndices.data(),
                                                          weldedIndices.size(), indices.size() / 3)) {
        collector->collect(indices.size(), nullptr);
        if (!collector->sawInfinity()) {
            collector.reset();
            finishSlots(*slots);
            return true;
        }
    } else if (!collector->sawInfinity()) {
        // The rest, with the positions so far and all later ones noted for isolation.
        auto isolation = std::make_unique<IsolationFilter>(expectedPositions(indices.size()));
        for (uint32_t s = 0; s < slots->size(); ++s) isolation->add((*slots)[s].position);
        collector->collect(indices.size(), isolation.get());
        if (!collector->sawInfinity()) {
            collector.reset();
            SlotSet candidates(slots->size());
            const uint32_t candidateCount = isolation->candidates(*slots, candidates);
            isolation.reset();
            return weldAfterFirstPass(vertices, indices, *slots, candidates, candidateCount, true,
                                      weldedIndices, 0);
        }
    }

    // Infinite coordinates: each weld on its own, as weld.h describes them.
    collector.reset();
    slots.reset();
    weldedVertices.clear();
    weldedIndices.clear();
    return weldBothWays(vertices, indices, weldedVertices, weldedIndices);
}
