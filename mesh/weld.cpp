#include "mesh/weld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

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
// 2. A fine spatial hash over the welded vertices, with cells of 1/128 unit per axis. A match
//    lies less than 0.0031624 apart on every axis (d2 < 1e-5f bounds each rounded square, and
//    rounding of the difference is relative), which is less than half a fine cell. So all
//    matches lie in the corner's fine cell or the neighbour on the side of the cell half the
//    corner lies in: 2 x 2 x 2 fine cells. Their chains are a superset of the matches; each
//    candidate is tested with the exact single-precision formula and the same unit cell, and
//    the smallest matching index wins.
//
// Corners with a non-finite coordinate never match and are never matched, so they always
// create a welded vertex of their own and enter neither index.
//
// Normals are summed per welded vertex as the corners arrive, which is the order of the
// described normal groups (creating corner first, the others in index-list order).

namespace {

constexpr float kMergeDistanceSquared = 1e-5f;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One welded vertex while the weld runs.
struct WeldedSlot {
    uint32_t vertex;       // input vertex that created it: its position is the reference
    uint32_t next;         // next welded vertex in the same fine-hash chain
    float normalSum[3];    // normals of the merged corners, summed in index-list order
    uint32_t cornerCount;  // corners merged into it, the creating one included
};

// Growing storage in fixed blocks: no reallocation, so no moment with two copies alive.
class SlotStore {
public:
    uint32_t size() const { return count_; }
    WeldedSlot& operator[](uint32_t i) { return blocks_[i >> kShift][i & kMask]; }
    const WeldedSlot& operator[](uint32_t i) const { return blocks_[i >> kShift][i & kMask]; }
    uint32_t append(uint32_t vertex) {
        if ((count_ & kMask) == 0)
            blocks_.emplace_back(new WeldedSlot[size_t(1) << kShift]);
        WeldedSlot& slot = (*this)[count_];
        slot.vertex = vertex;
        slot.next = kNone;
        slot.normalSum[0] = slot.normalSum[1] = slot.normalSum[2] = 0.0f;
        slot.cornerCount = 0;
        return count_++;
    }

private:
    static constexpr uint32_t kShift = 14;
    static constexpr uint32_t kMask = (1u << kShift) - 1;
    std::vector<std::unique_ptr<WeldedSlot[]>> blocks_;
    uint32_t count_ = 0;
};

bool isFinite(const float* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool hasNaN(const float* p) {
    return std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2]);
}

// One component of a cell key: the coordinate truncated toward zero to a signed 32-bit
// integer, low 16 bits; 0 for NaN, infinities and coordinates outside the 32-bit range.
uint64_t cellComponent(float c) {
    if (!(c >= -2147483648.0f && c < 2147483648.0f))
        return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(c));
}

uint64_t cellKey(const float* p) {
    return cellComponent(p[0]) | cellComponent(p[1]) << 16 | cellComponent(p[2]) << 32;
}

// The described distance test, operand order included.
bool withinMergeDistance(const float* entry, const float* corner) {
    const float dx = entry[0] - corner[0];
    const float dy = entry[1] - corner[1];
    const float dz = entry[2] - corner[2];
    return (dx * dx + dy * dy) + dz * dz < kMergeDistanceSquared;
}

uint64_t mix(uint64_t h) {
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    h *= 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

uint32_t floatBits(float f) {
    if (f == 0.0f) // -0 and 0 are the same position
        f = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Exact-position table: maps the position of a corner seen before to its welded index.
// Open addressing with linear probing; the position is read back from the input vertex.
class PositionTable {
public:
    PositionTable(const std::vector<ModelVertex>& vertices, size_t expected)
        : vertices_(vertices) { allocate(expected * 4 / 3 + 16); }

    // Welded index of the corner with this position, or kNone.
    uint32_t find(const float* p, uint64_t hash) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.welded == kNone)
                return kNone;
            const float* q = vertices_[slot.vertex].position;
            if (q[0] == p[0] && q[1] == p[1] && q[2] == p[2])
                return slot.welded;
        }
    }

    // Adds a position that find() did not know.
    void insert(uint32_t vertex, uint32_t welded, uint64_t hash) {
        if (used_ + 1 > (mask_ + 1) / 4 * 3)
            grow();
        place(vertex, welded, hash);
        ++used_;
    }

    static uint64_t hash(const float* p) {
        const uint64_t xy = uint64_t(floatBits(p[0])) << 32 | floatBits(p[1]);
        return mix(xy * 0x9E3779B97F4A7C15ull ^ floatBits(p[2]));
    }

private:
    struct Slot {
        uint32_t vertex;
        uint32_t welded;
    };

    void allocate(size_t minimum) {
        size_t capacity = 16;
        while (capacity < minimum)
            capacity *= 2;
        slots_.reset(new Slot[capacity]);
        for (size_t i = 0; i < capacity; ++i)
            slots_[i].welded = kNone;
        mask_ = capacity - 1;
    }

    void place(uint32_t vertex, uint32_t welded, uint64_t hash) {
        size_t i = hash & mask_;
        while (slots_[i].welded != kNone)
            i = (i + 1) & mask_;
        slots_[i] = {vertex, welded};
    }

    void grow() {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const size_t oldCapacity = mask_ + 1;
        allocate(oldCapacity * 2);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].welded != kNone)
                place(old[i].vertex, old[i].welded, hash(vertices_[old[i].vertex].position));
    }

    const std::vector<ModelVertex>& vertices_;
    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

// Fine cell of one coordinate, 1/128 unit wide, and the neighbour (-1 or +1) on the side of
// the cell half the coordinate lies in. Scaling by a power of two is exact in double, and so
// is the floor. Beyond 2^53 units neighbouring floats are far more than the merging distance
// apart, so only equal coordinates can match there: any value that equal coordinates share
// will do, and the float bits are one.
void fineAxis(float c, int64_t& cell, int64_t& side) {
    const double scaled = static_cast<double>(c) * 128.0;
    if (std::fabs(scaled) < 0x1p60) {
        const double low = std::floor(scaled);
        cell = static_cast<int64_t>(low);
        side = scaled - low < 0.5 ? -1 : 1;
    } else {
        uint32_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        cell = bits;
        side = 1;
    }
}

// Chained spatial hash over the finite welded vertices. Buckets keep no key: fine cells that
// share a bucket only add candidates, which the exact test then rejects.
class FineGrid {
public:
    FineGrid(const std::vector<ModelVertex>& vertices, SlotStore& slots, size_t expected)
        : vertices_(vertices), slots_(slots) { allocate(expected * 2 + 16); }

    // Smallest welded index whose creating position matches the corner p in unit cell key.
    uint32_t findMatch(const float* p, uint64_t key) const {
        int64_t cell[3], side[3];
        for (int a = 0; a < 3; ++a)
            fineAxis(p[a], cell[a], side[a]);
        uint32_t best = kNone;
        for (int n = 0; n < 8; ++n) {
            const uint64_t b = bucket(cell[0] + (n & 1 ? side[0] : 0),
                                      cell[1] + (n & 2 ? side[1] : 0),
                                      cell[2] + (n & 4 ? side[2] : 0));
            for (uint32_t k = heads_[b]; k != kNone; k = slots_[k].next) {
                if (k >= best)
                    continue;
                const float* e = vertices_[slots_[k].vertex].position;
                if (withinMergeDistance(e, p) && cellKey(e) == key)
                    best = k;
            }
        }
        return best;
    }

    // Adds the welded vertex k (finite position); k grows by one with every call.
    void insert(uint32_t k) {
        if (size_t(k) + 1 > (mask_ + 1) / 2) {
            allocate((mask_ + 1) * 2);
            for (uint32_t j = 0; j < k; ++j)
                if (isFinite(vertices_[slots_[j].vertex].position))
                    link(j);
        }
        link(k);
    }

private:
    void allocate(size_t minimum) {
        size_t capacity = 16;
        while (capacity < minimum)
            capacity *= 2;
        heads_.reset(); // the old chains are rebuilt, never read
        heads_.reset(new uint32_t[capacity]);
        for (size_t i = 0; i < capacity; ++i)
            heads_[i] = kNone;
        mask_ = capacity - 1;
    }

    uint64_t bucket(int64_t x, int64_t y, int64_t z) const {
        const uint64_t h = uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
                           uint64_t(z) * 0x165667B19E3779F9ull;
        return mix(h) & mask_;
    }

    void link(uint32_t k) {
        const float* p = vertices_[slots_[k].vertex].position;
        int64_t cell[3], side[3];
        for (int a = 0; a < 3; ++a)
            fineAxis(p[a], cell[a], side[a]);
        uint32_t& head = heads_[bucket(cell[0], cell[1], cell[2])];
        slots_[k].next = head;
        head = k;
    }

    const std::vector<ModelVertex>& vertices_;
    SlotStore& slots_;
    std::unique_ptr<uint32_t[]> heads_;
    size_t mask_ = 0;
};

// Normal pass and output: each welded vertex keeps its creating corner's position and gets
// the normalised average of its summed normals.
void writeWelded(const std::vector<ModelVertex>& vertices, const SlotStore& slots,
                 std::vector<ModelVertex>& weldedVertices) {
    weldedVertices.reserve(weldedVertices.size() + slots.size());
    for (uint32_t k = 0; k < slots.size(); ++k) {
        const WeldedSlot& slot = slots[k];
        ModelVertex out;
        std::memcpy(out.position, vertices[slot.vertex].position, sizeof out.position);
        const float n = static_cast<float>(slot.cornerCount);
        const float average[3] = {slot.normalSum[0] / n, slot.normalSum[1] / n,
                                  slot.normalSum[2] / n};
        const float length = std::sqrt(average[0] * average[0] + average[1] * average[1] +
                                       average[2] * average[2]);
        for (int a = 0; a < 3; ++a)
            out.normal[a] = length <= 0.0f ? 0.0f : average[a] / length;
        weldedVertices.push_back(out);
    }
}

void addCorner(WeldedSlot& slot, const float* normal) {
    slot.normalSum[0] += normal[0];
    slot.normalSum[1] += normal[1];
    slot.normalSum[2] += normal[2];
    ++slot.cornerCount;
}

// A closed mesh has about half as many vertices as triangles: six corners per position.
size_t expectedPositions(size_t cornerCount) { return cornerCount / 6 + 16; }

} // namespace

void weldVertices(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
    SlotStore slots;
    weldedIndices.reserve(weldedIndices.size() + indices.size());
    {
        const size_t expected = expectedPositions(indices.size());
        PositionTable positions(vertices, expected);
        FineGrid grid(vertices, slots, expected);
        for (const uint32_t vertex : indices) {
            const ModelVertex& corner = vertices[vertex];
            const float* p = corner.position;
            uint32_t k;
            if (!isFinite(p)) {
                k = slots.append(vertex); // matches nothing, and nothing will match it
            } else {
                const uint64_t hash = PositionTable::hash(p);
                k = positions.find(p, hash);
                if (k == kNone) {
                    k = grid.findMatch(p, cellKey(p));
                    if (k == kNone) {
                        k = slots.append(vertex);
                        grid.insert(k);
                    }
                    positions.insert(vertex, k, hash);
                }
            }
            addCorner(slots[k], corner.normal);
            weldedIndices.push_back(k);
        }
    } // the lookup structures go before the output list is allocated
    writeWelded(vertices, slots, weldedVertices);
}

void weldVerticesExact(const std::vector<ModelVertex>& vertices,
                       const std::vector<uint32_t>& indices,
                       std::vector<ModelVertex>& weldedVertices,
                       std::vector<uint32_t>& weldedIndices) {
    // Equal positions share a cell, and the entries of a cell never hold two equal positions,
    // so the cell scan reduces to one lookup of the position. Infinite coordinates compare
    // equal to themselves here; NaN never does.
    SlotStore slots;
    weldedIndices.reserve(weldedIndices.size() + indices.size());
    {
        PositionTable positions(vertices, expectedPositions(indices.size()));
        for (const uint32_t vertex : indices) {
            const ModelVertex& corner = vertices[vertex];
            const float* p = corner.position;
            uint32_t k;
            if (hasNaN(p)) {
                k = slots.append(vertex);
            } else {
                const uint64_t hash = PositionTable::hash(p);
                k = positions.find(p, hash);
                if (k == kNone) {
                    k = slots.append(vertex);
                    positions.insert(vertex, k, hash);
                }
            }
            addCorner(slots[k], corner.normal);
            weldedIndices.push_back(k);
        }
    }
    writeWelded(vertices, slots, weldedVertices);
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
