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

constexpr float kMergeDistanceSquared = 1e-5f;
constexpr uint32_t kNone = 0xFFFFFFFFu;

// One welded vertex while the weld runs.
struct WeldedSlot {
    float position[3];     // the creating corner's position, which later corners are measured against
    float normalSum[3];    // normals of the merged corners, summed in index-list order
    uint32_t cornerCount;  // corners merged into it, the creating one included
};

// Growing storage in fixed blocks: no reallocation, so no moment with two copies alive.
class SlotStore {
public:
    uint32_t size() const { return count_; }
    WeldedSlot& operator[](uint32_t i) { return blocks_[i >> kShift][i & kMask]; }
    const WeldedSlot& operator[](uint32_t i) const { return blocks_[i >> kShift][i & kMask]; }
    uint32_t append(const float* position) {
        if ((count_ & kMask) == 0)
            blocks_.emplace_back(new WeldedSlot[size_t(1) << kShift]);
        WeldedSlot& slot = (*this)[count_];
        std::memcpy(slot.position, position, sizeof slot.position);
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
    return h;
}

uint32_t floatBits(float f) {
    if (f == 0.0f) // -0 and 0 are the same position
        f = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

size_t powerOfTwoAtLeast(size_t minimum) {
    size_t capacity = 16;
    while (capacity < minimum)
        capacity *= 2;
    return capacity;
}

// Exact-position table: maps the position of a corner seen before to its welded index.
// Open addressing with linear probing; each slot holds the position itself, so a lookup
// touches one cache line.
class PositionTable {
public:
    explicit PositionTable(size_t expected) { allocate(powerOfTwoAtLeast(expected * 4 / 3 + 16)); }

    static uint64_t hash(const float* p) {
        const uint64_t xy = uint64_t(floatBits(p[0])) << 32 | floatBits(p[1]);
        return mix(xy * 0x9E3779B97F4A7C15ull ^ floatBits(p[2]) * 0xC2B2AE3D27D4EB4Full);
    }

    void prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

    // Welded index of the corner with this position, or kNone.
    uint32_t find(const float* p, uint64_t hash) const {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.welded == kNone)
                return kNone;
            if (slot.position[0] == p[0] && slot.position[1] == p[1] && slot.position[2] == p[2])
                return slot.welded;
        }
    }

    // Adds a position that find() did not know.
    void insert(const float* p, uint32_t welded, uint64_t hash) {
        if (used_ + 1 > (mask_ + 1) / 4 * 3)
            grow();
        place(p, welded, hash);
        ++used_;
    }

private:
    struct Slot {
        float position[3];
        uint32_t welded;
    };

    void allocate(size_t capacity) {
        slots_.reset(new Slot[capacity]);
        for (size_t i = 0; i < capacity; ++i)
            slots_[i].welded = kNone;
        mask_ = capacity - 1;
    }

    void place(const float* p, uint32_t welded, uint64_t hash) {
        size_t i = hash & mask_;
        while (slots_[i].welded != kNone)
            i = (i + 1) & mask_;
        std::memcpy(slots_[i].position, p, sizeof slots_[i].position);
        slots_[i].welded = welded;
    }

    void grow() {
        std::unique_ptr<Slot[]> old = std::move(slots_);
        const size_t oldCapacity = mask_ + 1;
        allocate(oldCapacity * 2);
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].welded != kNone)
                place(old[i].position, old[i].welded, hash(old[i].position));
    }

    std::unique_ptr<Slot[]> slots_;
    size_t mask_ = 0;
    size_t used_ = 0;
};

// Fine cells are 1/64 unit per axis. A match lies less than 0.0031624 units away on every
// axis, so only neighbouring fine cells closer than that need a look; 0.0032 leaves a margin.
constexpr double kFineCellsPerUnit = 64.0;
constexpr double kReach = 0.0032 * kFineCellsPerUnit; // in fine cells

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

FineAxis fineAxis(float c) {
    const double scaled = static_cast<double>(c) * kFineCellsPerUnit;
    if (std::fabs(scaled) < 0x1p56) {
        const double floor = std::floor(scaled);
        const double fraction = scaled - floor;
        return {static_cast<int64_t>(floor), fraction < kReach ? -1 : 0,
                fraction > 1.0 - kReach ? 1 : 0};
    }
    uint32_t bits;
    std::memcpy(&bits, &c, sizeof bits);
    return {static_cast<int64_t>(bits), 0, 0};
}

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

    // Room for positions 0 .. positionCount - 1, all of which may get linked.
    explicit FineGrid(uint32_t positionCount) : nodes_(new Node[positionCount]) {
        allocate(powerOfTwoAtLeast(size_t(positionCount) + 16));
    }

    static Query prepare(const float* p) {
        Query q;
        for (int a = 0; a < 3; ++a)
            q.axis[a] = fineAxis(p[a]);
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
    static uint64_t cellHash(int64_t x, int64_t y, int64_t z) {
        return mix(uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^
                   uint64_t(z) * 0x165667B19E3779F9ull);
    }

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
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i + kPrefetchDistance < indices.size())
            positions.prefetch(PositionTable::hash(vertices[indices[i + kPrefetchDistance]].position));
        const ModelVertex& corner = vertices[indices[i]];
        const float* p = corner.position;
        uint32_t k;
        if (infinitiesMatch ? hasNaN(p) : !isFinite(p)) {
            k = slots.append(p);
        } else {
            const uint64_t hash = PositionTable::hash(p);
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

} // namespace

void weldVertices(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices) {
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
    uint32_t weldedCount = 0;
    {
        FineGrid grid(positionCount);
        FineGrid::Query ahead[kPrefetchDistance];
        const auto prepareAhead = [&](uint32_t s) {
            if (s < positionCount && isFinite(slots[s].position)) {
                ahead[s % kPrefetchDistance] = FineGrid::prepare(slots[s].position);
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
                const FineGrid::Query q = ahead[s % kPrefetchDistance];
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
