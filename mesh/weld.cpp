#include "mesh/weld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>

#include "mesh/weld_tables.h"

// How the weld finds its answers without scanning whole cells:
//
// The described procedure gives each corner the first entry of its cell that lies within the
// merging distance. Entries are only ever appended, with growing indices, so "first" means
// "smallest welded index". Two lookups give that index:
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
// Normals are summed per welded vertex as the corners arrive, which is the order of the
// described normal groups (creating corner first, the others in index-list order).

namespace {

using namespace weld_tables;

// The preconditions that weld.h states for both welds.
[[maybe_unused]] bool validIndices(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices) {
    return std::all_of(indices.begin(), indices.end(),
                       [&](uint32_t i) { return i < vertices.size(); });
}
// The normal of a welded vertex: the average of its summed normals, normalised; (0, 0, 0)
// when that has zero length.
void smoothNormal(const float* sum, uint32_t count, float* normal) {
    const float n = static_cast<float>(count);
    const float average[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
    const float length = std::sqrt(average[0] * average[0] + average[1] * average[1] +
                                   average[2] * average[2]);
    for (int a = 0; a < 3; ++a)
        normal[a] = length <= 0.0f ? 0.0f : average[a] / length;
}

// Output when every slot is a welded vertex of its own.
void writeSlots(const SlotStore& slots, std::vector<ModelVertex>& weldedVertices) {
    weldedVertices.reserve(weldedVertices.size() + slots.size());
    for (uint32_t k = 0; k < slots.size(); ++k) {
        const WeldedSlot& slot = slots[k];
        ModelVertex out;
        std::memcpy(out.position, slot.position, sizeof out.position);
        smoothNormal(slot.normalSum, slot.cornerCount, out.normal);
        weldedVertices.push_back(out);
    }
}

// A closed mesh has about half as many vertices as triangles: six corners per position.
size_t expectedPositions(size_t cornerCount) { return cornerCount / 6 + 16; }

// Lookups ahead whose memory is fetched early.
constexpr size_t kPrefetchDistance = 8;

// First pass of both welds: one slot per distinct position in order of first appearance, each
// corner's slot written to slotOfCorner, and the corners' normals summed per slot in
// index-list order. A corner with a NaN coordinate (or, when infinitiesMatch is false, an
// infinite one) gets a slot of its own.
void collectPositions(const std::vector<ModelVertex>& vertices,
                      const std::vector<uint32_t>& indices, bool infinitiesMatch,
                      SlotStore& slots, std::vector<uint32_t>& slotOfCorner) {
    PositionTable positions(expectedPositions(indices.size()));
    // Each corner's hash is made once, kPrefetchDistance corners ahead of its lookup.
    uint64_t ahead[kPrefetchDistance];
    const size_t count = indices.size();
    for (size_t i = 0; i < kPrefetchDistance && i < count; ++i) {
        ahead[i] = PositionTable::hash(vertices[indices[i]].position);
        positions.prefetch(ahead[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        const uint64_t hash = ahead[i % kPrefetchDistance];
        if (i + kPrefetchDistance < count) {
            const uint64_t next = PositionTable::hash(vertices[indices[i + kPrefetchDistance]].position);
            ahead[i % kPrefetchDistance] = next;
            positions.prefetch(next);
        }
        const ModelVertex& corner = vertices[indices[i]];
        const float* p = corner.position;
        uint32_t k;
        if (infinitiesMatch ? hasNaN(p) : !isFinite(p)) {
            k = slots.append(p);
        } else {
            k = positions.find(p, hash);
            if (k == kNone) {
                k = slots.append(p);
                positions.insert(p, k, hash);
            }
        }
        WeldedSlot& slot = slots[k];
        slot.normalSum[0] += corner.normal[0];
        slot.normalSum[1] += corner.normal[1];
        slot.normalSum[2] += corner.normal[2];
        ++slot.cornerCount;
        slotOfCorner.push_back(k);
    }
}

// Pass 2 of the weld: the welded vertex of each distinct position, in slot order. A position
// that matches no earlier creating position creates the next welded vertex; welded indices
// grow with the slots of their creating positions, so the smallest matching slot is the
// first entry of the described cell scan. Returns the number of welded vertices.
template <class Grid>
uint32_t weldPositions(const SlotStore& slots, Grid& grid, std::vector<uint32_t>& weldedOfSlot) {
    const uint32_t positionCount = slots.size();
    uint32_t weldedCount = 0;
    typename Grid::Query ahead[kPrefetchDistance];
    const auto prepareAhead = [&](uint32_t s) {
        if (s < positionCount && isFinite(slots[s].position)) {
            ahead[s % kPrefetchDistance] = grid.prepare(slots[s].position);
            grid.prefetch(ahead[s % kPrefetchDistance]);
        }
    };
    for (uint32_t s = 0; s < kPrefetchDistance; ++s)
        prepareAhead(s);
    for (uint32_t s = 0; s < positionCount; ++s) {
        const float* p = slots[s].position;
        uint32_t welded;
        if (!isFinite(p)) {
            welded = weldedCount++; // matches nothing, and nothing will match it
        } else {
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
    }
    return weldedCount;
}

} // namespace

void weldVertices(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    assert(weldedVertices.empty() && weldedIndices.empty() && "the outputs must be empty");
    assert(validIndices(vertices, indices) && "every index must name an input vertex");
    // Pass 1: distinct positions. Equal finite positions always weld alike (see the top of
    // this file), so the procedure only has to run once per distinct position, in order of
    // first appearance; the slot of each corner goes into the output index list for now.
    const size_t firstIndex = weldedIndices.size();
    weldedIndices.reserve(firstIndex + indices.size());
    SlotStore slots;
    collectPositions(vertices, indices, false, slots, weldedIndices);

    // Pass 2: the welded vertex of each distinct position. A position that matches no
    // earlier creating position creates the next welded vertex; welded indices grow with the
    // slots of their creating positions, so the smallest matching slot is the first entry.
    const uint32_t positionCount = slots.size();
    std::vector<uint32_t> weldedOfSlot(positionCount);
    uint32_t weldedCount;
    {
        // A model that is small in fine cells gets a dense grid of 1/128-unit cells (finer
        // cells leave fewer candidates but cost more cells per lookup), as long as it takes
        // no more memory than the hashed grid would; any other model the hashed grid.
        const size_t cellLimit = 2 * size_t(positionCount) + 64;
        DenseGrid dense;
        if (dense.fit(slots, cellLimit)) {
            weldedCount = weldPositions(slots, dense, weldedOfSlot);
        } else {
            FineGrid hashed(positionCount);
            weldedCount = weldPositions(slots, hashed, weldedOfSlot);
        }
    }

    // Pass 3: output. When every distinct position created its own welded vertex, the slots
    // are the welded vertices and their sums are the normal groups' sums. Otherwise the sums
    // are redone per welded vertex, again in index-list order.
    if (weldedCount == positionCount) {
        writeSlots(slots, weldedVertices);
        return;
    }
    const size_t firstVertex = weldedVertices.size();
    weldedVertices.reserve(firstVertex + weldedCount);
    for (uint32_t s = 0; s < positionCount; ++s)
        if (weldedOfSlot[s] == weldedVertices.size() - firstVertex)
            weldedVertices.push_back(ModelVertex{
                {slots[s].position[0], slots[s].position[1], slots[s].position[2]}, {0, 0, 0}});
    slots = SlotStore();
    std::vector<uint32_t> cornerCount(weldedCount, 0);
    for (size_t i = 0; i < indices.size(); ++i) {
        uint32_t& index = weldedIndices[firstIndex + i];
        index = weldedOfSlot[index];
        float* sum = weldedVertices[firstVertex + index].normal;
        const float* normal = vertices[indices[i]].normal;
        sum[0] += normal[0];
        sum[1] += normal[1];
        sum[2] += normal[2];
        ++cornerCount[index];
    }
    for (uint32_t k = 0; k < weldedCount; ++k) {
        float* normal = weldedVertices[firstVertex + k].normal;
        const float sum[3] = {normal[0], normal[1], normal[2]};
        smoothNormal(sum, cornerCount[k], normal);
    }
}

void weldVerticesExact(const std::vector<ModelVertex>& vertices,
                       const std::vector<uint32_t>& indices,
                       std::vector<ModelVertex>& weldedVertices,
                       std::vector<uint32_t>& weldedIndices) {
    assert(weldedVertices.empty() && weldedIndices.empty() && "the outputs must be empty");
    assert(validIndices(vertices, indices) && "every index must name an input vertex");
    // Equal positions share a cell, and the entries of a cell never hold two equal positions,
    // so the cell scan reduces to one lookup of the position: the distinct positions are the
    // welded vertices. Infinite coordinates compare equal to themselves here; NaN never does.
    weldedIndices.reserve(weldedIndices.size() + indices.size());
    SlotStore slots;
    collectPositions(vertices, indices, true, slots, weldedIndices);
    writeSlots(slots, weldedVertices);
}

bool weldCollapsedModel(const std::vector<ModelVertex>& vertices,
                        const std::vector<uint32_t>& indices,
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
        if (samePosition(a, b) || samePosition(b, c) || samePosition(a, c))
            continue;
        ++distinct;
        const uint32_t* w = &weldedIndices[3 * t];
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2])
            ++collapsed;
    }
    return collapsed * 100 > distinct;
}

bool weldModel(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
               std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    weldVertices(vertices, indices, weldedVertices, weldedIndices);
    if (!weldCollapsedModel(vertices, indices, weldedIndices))
        return false;
    weldedVertices.clear();
    weldedIndices.clear();
    weldVerticesExact(vertices, indices, weldedVertices, weldedIndices);
    return true;
}
