// A straightforward welder written from the description of the procedure: an ordered map of
// unit cells, each scanned linearly in creation order, and normal groups holding every merged
// corner. The fast welder must give the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include "mesh/stl_mesh.h"

// The index list 0 .. n - 1: every corner of a soup once, in order.
inline std::vector<uint32_t> identity(size_t n) {
    std::vector<uint32_t> indices(n);
    std::iota(indices.begin(), indices.end(), 0u);
    return indices;
}

namespace reference {

// The corner that created a welded vertex, with that vertex's place in weldedVertices. The
// position here never moves when others merge, so later corners are measured against the creator.
struct WeldEntry {
    ModelVertex vertex;
    uint32_t index;
};

inline int64_t cellComponent(float c) {
    // Truncate toward zero to int32; NaN, infinities and out-of-range values give 0.
    if (std::isnan(c) || c < -2147483648.0f || c >= 2147483648.0f) return 0;
    // The range test above must come first: converting a float that int32 cannot hold is
    // undefined. The low 16 bits then wrap the cell: -1.5 gives -1 and so 65535, and 65538 gives
    // 2, the same as 2.0.
    const int32_t whole = static_cast<int32_t>(c);
    return static_cast<int64_t>(static_cast<uint16_t>(whole & 0xFFFF));
}

inline int64_t cellKey(const float* p) {
    // Three unsigned 16-bit fields that cannot overlap, x lowest. Distant positions can share a
    // key, so a match within the cell still has to compare positions.
    return cellComponent(p[0]) | (cellComponent(p[1]) << 16) | (cellComponent(p[2]) << 32);
}

// Both output lists must be empty on entry: indices count from 0 and are used as places in
// weldedVertices.
template <class Match>
void weld(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
          std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices, Match matches) {
    std::map<int64_t, std::vector<WeldEntry>> cellGrid;
    std::map<uint32_t, std::vector<ModelVertex>> normalGroups;
    uint32_t nextIndex = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const ModelVertex v = vertices[indices[i]];
        const int64_t key = cellKey(v.position);
        auto cell = cellGrid.find(key);
        bool merged = false;
        if (cell != cellGrid.end()) {
            // Only the corner's own cell is searched, and the first match in creation order wins,
            // even if a later entry is nearer.
            for (const WeldEntry& e : cell->second) {
                if (matches(e.vertex.position, v.position)) {
                    normalGroups[e.index].push_back(v);
                    weldedIndices.push_back(e.index);
                    merged = true;
                    break;
                }
            }
        }
        if (merged) continue;
        cellGrid[key].push_back(WeldEntry{v, nextIndex});
        normalGroups[nextIndex].push_back(v);
        weldedVertices.push_back(v);
        weldedIndices.push_back(nextIndex);
        ++nextIndex;
    }
    // Normals are summed in the order the corners merged; float addition depends on order, so
    // another order could change the last bits.
    for (const auto& group : normalGroups) {
        float sum[3] = {0.0f, 0.0f, 0.0f};
        for (const ModelVertex& corner : group.second)
            for (int a = 0; a < 3; ++a) sum[a] = sum[a] + corner.normal[a];
        const float n = static_cast<float>(group.second.size());
        float average[3];
        for (int a = 0; a < 3; ++a) average[a] = sum[a] / n;
        const float xx = average[0] * average[0];
        const float yy = average[1] * average[1];
        const float zz = average[2] * average[2];
        const float length = std::sqrt((xx + yy) + zz);
        ModelVertex& out = weldedVertices[group.first];
        // Opposite normals cancel to length 0 and give a zero normal. A NaN length fails the test
        // and makes all three axes NaN.
        for (int a = 0; a < 3; ++a) out.normal[a] = length <= 0.0f ? 0.0f : average[a] / length;
    }
}

inline bool withinDistance(const float* e, const float* v) {
    const float dx = e[0] - v[0];
    const float dy = e[1] - v[1];
    const float dz = e[2] - v[2];
    const float d2 = (dx * dx + dy * dy) + dz * dz;
    // Compares squared distances: 0.003 apart gives 9e-6 and merges, 0.004 gives 1.6e-5 and does
    // not. NaN compares false.
    return d2 < 1e-5f;
}

inline bool samePosition(const float* e, const float* v) {
    // Not a comparison of bits: -0 equals 0, equal infinities match, and NaN differs from itself.
    return e[0] == v[0] && e[1] == v[1] && e[2] == v[2];
}

inline void weldVertices(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                         std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    weld(vertices, indices, weldedVertices, weldedIndices, withinDistance);
}

inline void weldVerticesExact(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                              std::vector<ModelVertex>& weldedVertices,
                              std::vector<uint32_t>& weldedIndices) {
    weld(vertices, indices, weldedVertices, weldedIndices, samePosition);
}

// More than 1 % of the triangles with three distinct corner positions lost a welded index.
inline bool collapsed(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                      const std::vector<uint32_t>& weldedIndices) {
    uint64_t distinct = 0, crushed = 0;
    // Written as t + 2 because size() - 2 would wrap around on an empty list.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const float* p[3] = {vertices[indices[t]].position, vertices[indices[t + 1]].position,
                             vertices[indices[t + 2]].position};
        if (samePosition(p[0], p[1]) || samePosition(p[1], p[2]) || samePosition(p[0], p[2])) continue;
        ++distinct;
        // Relies on weldedIndices running parallel to indices, one entry per corner.
        const uint32_t* w = &weldedIndices[t];
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) ++crushed;
    }
    // Whole-number form of the 1 % limit: 1 of 100 gives 100 > 100, false; 2 of 100 gives true.
    // With no distinct triangles, 0 > 0 is false.
    return crushed * 100 > distinct;
}

// The start-up's weld: the distance weld, or the exact one when that crushed the model.
inline bool weldModel(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                      std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    reference::weldVertices(vertices, indices, weldedVertices, weldedIndices);
    if (!collapsed(vertices, indices, weldedIndices)) return false;
    // weld appends and numbers from 0, so the distance weld's output has to go before the exact
    // weld runs.
    weldedVertices.clear();
    weldedIndices.clear();
    reference::weldVerticesExact(vertices, indices, weldedVertices, weldedIndices);
    return true;
}

}  // namespace reference
