#include "mesh/weld_parts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "mesh/parallel.h"

namespace weld_tables {

namespace {

// Coarse cells of a position for sharing corners out: each coordinate's bits without their
// low 19, which leaves sign, exponent and four bits of mantissa: a cell spans a sixteenth of
// its coordinates' size, about ten edges of a scan 0.16 units across and a few units of a
// model 100 units across, so that corners that follow each other through a mesh mostly fall
// into one part. -0 has the bits of 0 in a PositionKey.
constexpr int kCoarseShift = 19;

// The part of a corner: every non-finite position in part 0 (NaN ones get slots of their own
// in any part; equal infinite ones must meet), any other by a hash of its coarse cell.
uint8_t partOf(const PositionKey& key, unsigned parts) {
    if (!key.finite())
        return 0;
    const uint64_t h = fineCellHash(key.x >> kCoarseShift, key.y >> kCoarseShift, key.z >> kCoarseShift);
    return static_cast<uint8_t>((uint64_t(uint32_t(h >> 32)) * parts) >> 32);
}

// Corners whose table entries are fetched early, as in the one-thread pass.
constexpr size_t kAhead = 24;
constexpr size_t kVertexAhead = 64;
// Corners of a part gathered at a time from the part numbers.
constexpr size_t kBatch = 512;

// One part's slots: positions and sums in a list of its own, and the first corner of each.
struct PartSlots {
    std::vector<ModelVertex> list;
    std::unique_ptr<SlotStore> store;
    std::vector<uint32_t> firstCorner; // global corner, then the slot's number in all parts
    std::vector<uint32_t> slotOfCorner; // the slot in the part of its corners, in order
};

// A bit per corner that made a slot, set from every part at once.
class FirstCornerBits {
public:
    explicit FirstCornerBits(size_t corners)
        : words_((corners + 63) / 64), bits_(words_), before_(words_ + 1) {}

    size_t words() const { return words_; }
    // Threads set bits of disjoint words only.
    void set(size_t i) { bits_[i >> 6] |= uint64_t(1) << (i & 63); }

    // Counts the bits before every word, in parts.
    void count(unsigned parts) {
        std::vector<uint32_t> partTotal(parts + 1, 0);
        runParts(parts, [&](unsigned p) {
            const PartRange range = partRange(words_, parts, p);
            uint32_t total = 0;
            for (size_t w = range.begin; w < range.end; ++w) {
                before_[w] = total;
                total += static_cast<uint32_t>(__builtin_popcountll(bits_[w]));
            }
            partTotal[p + 1] = total;
        });
        for (unsigned p = 0; p < parts; ++p)
            partTotal[p + 1] += partTotal[p];
        runParts(parts, [&](unsigned p) {
            const PartRange range = partRange(words_, parts, p);
            for (size_t w = range.begin; w < range.end; ++w)
                before_[w] += partTotal[p];
        });
        before_[words_] = partTotal[parts];
    }

    // Bits set before corner i: the number of the slot that corner i made.
    uint32_t rank(size_t i) const {
        const uint64_t below = bits_[i >> 6] & ((uint64_t(1) << (i & 63)) - 1);
        return before_[i >> 6] + static_cast<uint32_t>(__builtin_popcountll(below));
    }
    uint32_t total() const { return before_[words_]; }

private:
    size_t words_;
    ZeroedArray<uint64_t> bits_;
    std::vector<uint32_t> before_;
};

// The next corners of part q from corner `next` on, at most kBatch of them, into batch;
// next moves past them. Eight part numbers at a time: a part's corners mostly come in runs,
// with long stretches of other parts' between them.
size_t gatherPart(const uint8_t* partOfCorner, size_t corners, uint8_t q, size_t& next,
                  uint32_t* batch) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t pattern = kOnes * q;
    size_t n = 0;
    size_t i = next;
    for (; i + 8 <= corners && n + 8 <= kBatch; i += 8) {
        uint64_t word;
        std::memcpy(&word, partOfCorner + i, sizeof word);
        const uint64_t x = word ^ pattern; // zero bytes: corners of part q
        uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        while (zero != 0) {
            batch[n++] = static_cast<uint32_t>(i + (__builtin_ctzll(zero) >> 3));
            zero &= zero - 1;
        }
    }
    // The last few corners, once the batch has room for them.
    if (n + 8 <= kBatch)
        for (; i < corners; ++i)
            if (partOfCorner[i] == q)
                batch[n++] = static_cast<uint32_t>(i);
    next = i;
    return n;
}

// Part q's corners in index-list order: the same steps as the one-thread pass, with a table of
// the part's own. Keeps each corner's slot in the part, in the part's order: written into one
// list for all, neighbouring corners of different parts would share lines between cores.
bool collectPart(const ModelVertex* vertex, const uint32_t* index, const uint8_t* partOfCorner,
                 size_t corners, size_t partCorners, uint8_t q, bool infinitiesMatch,
                 PartSlots& part) {
    part.store = std::make_unique<SlotStore>(part.list, partCorners);
    part.slotOfCorner.reserve(partCorners);
    SlotStore& slots = *part.store;
    PositionTable positions(partCorners / 6 + 16, slots);
    bool infinite = false;
    uint32_t batch[kBatch];
    struct Prepared {
        PositionKey key;
        uint64_t hash;
    } prepared[kBatch];
    size_t next = 0;
    while (next < corners) {
        const size_t n = gatherPart(partOfCorner, corners, q, next, batch);
        const auto prefetch = [&](size_t j) {
            prepared[j].key = PositionKey::of(vertex[index[batch[j]]].position);
            prepared[j].hash = prepared[j].key.hash();
            positions.prefetchEntry(prepared[j].hash);
        };
        // A part's corners are runs with gaps between them, which the processor's own
        // fetching ahead does not follow: their vertices are fetched early too, further ahead.
        for (size_t j = 0; j < kVertexAhead && j < n; ++j)
            __builtin_prefetch(&vertex[index[batch[j]]]);
        for (size_t j = 0; j < kAhead && j < n; ++j)
            prefetch(j);
        for (size_t j = 0; j < n; ++j) {
            if (j + kVertexAhead < n)
                __builtin_prefetch(&vertex[index[batch[j + kVertexAhead]]]);
            if (j + kAhead < n)
                prefetch(j + kAhead);
            const size_t i = batch[j];
            const ModelVertex& corner = vertex[index[i]];
            const float* p = corner.position;
            const PositionKey key = prepared[j].key;
            uint32_t k;
            bool created = false;
            if (!key.finite() && (infinite |= hasInfinity(p), !infinitiesMatch || hasNaN(p))) {
                k = slots.append(p);
                created = true;
            } else {
                k = positions.find(key, prepared[j].hash);
                if (k == kNone) {
                    k = slots.append(p);
                    positions.insert(k, prepared[j].hash);
                    created = true;
                }
            }
            if (created)
                part.firstCorner.push_back(static_cast<uint32_t>(i));
            float* sum = slots[k].normal;
            sum[0] += corner.normal[0];
            sum[1] += corner.normal[1];
            sum[2] += corner.normal[2];
            ++slots.cornerCount(k);
            part.slotOfCorner.push_back(k);
        }
    }
    return infinite;
}

} // namespace

bool collectPositionsInParts(const std::vector<ModelVertex>& vertices,
                             const std::vector<uint32_t>& indices, bool infinitiesMatch,
                             unsigned parts, SlotStore& slots,
                             std::vector<uint32_t>& slotOfCorner) {
    parts = std::min(parts, 255u);
    const size_t corners = indices.size();
    const ModelVertex* const vertex = vertices.data();
    const uint32_t* const index = indices.data();

    // Each corner's part, and how many corners each part has.
    std::unique_ptr<uint8_t[]> partOfCorner(new uint8_t[corners + 1]);
    std::vector<size_t> cornersOfPart(size_t(parts) * parts, 0); // [range][part]
    runParts(parts, [&](unsigned r) {
        const PartRange range = partRange(corners, parts, r);
        size_t count[256] = {}; // counted here: the shared counts would bounce between cores
        for (size_t i = range.begin; i < range.end; ++i) {
            const uint8_t q = partOf(PositionKey::of(vertex[index[i]].position), parts);
            partOfCorner[i] = q;
            ++count[q];
        }
        std::copy(count, count + parts, &cornersOfPart[size_t(r) * parts]);
    });

    // The parts' slots, each part on its own.
    std::vector<PartSlots> part(parts);
    FirstCornerBits firsts(corners);
    std::atomic<bool> infinite{false};
    runParts(parts, [&](unsigned q) {
        size_t partCorners = 0;
        for (unsigned r = 0; r < parts; ++r)
            partCorners += cornersOfPart[size_t(r) * parts + q];
        if (collectPart(vertex, index, partOfCorner.get(), corners, partCorners,
                        static_cast<uint8_t>(q), infinitiesMatch, part[q]))
            infinite.store(true);
    });

    // Slots numbered by their first corners, which is the order of creation of one thread;
    // every part moves its slots to their places. The bits of the first corners are set by
    // ranges of words, from every part's (ascending) first corners in the range.
    runParts(parts, [&](unsigned r) {
        const PartRange range = partRange(firsts.words(), parts, r);
        for (const PartSlots& own : part) {
            const auto begin = std::lower_bound(own.firstCorner.begin(), own.firstCorner.end(),
                                                64 * range.begin);
            for (auto first = begin; first != own.firstCorner.end() && *first < 64 * range.end; ++first)
                firsts.set(*first);
        }
    });
    firsts.count(parts);
    slots.growTo(firsts.total());
    runParts(parts, [&](unsigned q) {
        PartSlots& own = part[q];
        for (uint32_t k = 0; k < own.firstCorner.size(); ++k) {
            const uint32_t s = firsts.rank(own.firstCorner[k]);
            own.firstCorner[k] = s;
            slots[s] = (*own.store)[k];
            slots.cornerCount(s) = own.store->cornerCount(k);
        }
        own.store.reset();
        std::vector<ModelVertex>().swap(own.list);
    });
    // Each corner's slot in its part becomes its slot in all: a range's corners of part q
    // follow those of the earlier ranges in q's list.
    runParts(parts, [&](unsigned r) {
        const PartRange range = partRange(corners, parts, r);
        size_t cursor[256] = {};
        for (unsigned q = 0; q < parts; ++q)
            for (unsigned earlier = 0; earlier < r; ++earlier)
                cursor[q] += cornersOfPart[size_t(earlier) * parts + q];
        for (size_t i = range.begin; i < range.end; ++i) {
            const PartSlots& own = part[partOfCorner[i]];
            slotOfCorner[i] = own.firstCorner[own.slotOfCorner[cursor[partOfCorner[i]]++]];
        }
    });
    return infinite.load();
}

} // namespace weld_tables
