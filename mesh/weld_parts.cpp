#include "mesh/weld_parts.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "mesh/parallel.h"
#include "mesh/weld_common.h"
#include "mesh/weld_position_table.h"

// The first pass in parts, in three steps:
//
// 1. Ranges. Each part takes one contiguous range of corners and runs the one-thread pass over
//    it with a table of its own: the range's distinct positions in order of first appearance
//    ("local slots"), their normals summed in index-list order, and each corner's local slot.
//    Reading the corners in file order keeps the reads sequential.
// 2. Merge. A position can come back in later ranges (where a mesh closes on itself). The local
//    slots are shared out by a hash of their position, and each part looks up its share in
//    range order: a local slot whose position an earlier one had continues that slot; the
//    others begin a slot. Numbered in range order, and in local order within a range, the slots
//    that begin come out in order of first appearance over all corners: the one-thread order.
// 3. Sums. A slot that began in range r holds range r's sum, which is the one-thread sum so far.
//    The corners of the later ranges that continue it are added one by one afterwards, range
//    after range, so every sum is folded in index-list order as on one thread.

namespace weld_tables {

namespace {

// Corners and slots whose table entries are fetched early, as in the one-thread pass.
constexpr size_t kAhead = 24;
constexpr size_t kBatch = 512;
constexpr uint8_t kOwnPart = 255;  // a slot of its own (NaN): never looked up

bool ownSlot(const float* p, const PositionKey& key, bool infinitiesMatch) {
    return !key.finite() && (!infinitiesMatch || hasNaN(p));
}

// The merge part of a position: the hash's top bits, which the tables' own indexing (low bits)
// and tags (bits 32-63, all of them) do not favour.
uint8_t mergePartOf(uint64_t hash, unsigned parts) {
    return static_cast<uint8_t>((uint64_t(uint32_t(hash >> 32)) * parts) >> 32);
}

// One range's local slots, and what the merge and the numbering make of them.
struct RangeSlots {
    std::vector<ModelVertex> list;
    std::unique_ptr<SlotStore> store;
    std::vector<uint8_t> part;      // merge part, or kOwnPart
    std::vector<uint32_t> merged;   // index among its merge part's distinct positions
    std::vector<uint8_t> begins;    // 1 where the slot begins (the first of its position)
    std::vector<uint32_t> slot;     // the slot in all
    std::vector<uint32_t> pending;  // the range's corners that continue an earlier range's slot
    bool infinite = false;
};

// Step 1 for corners begin .. end - 1: local slots into r, each corner's local slot into
// slotOfCorner.
void collectRange(const ModelVertex* vertex, const uint32_t* index, size_t begin, size_t end,
                  bool infinitiesMatch, unsigned mergeParts, RangeSlots& r, uint32_t* slotOfCorner) {
    SlotStore& slots = *r.store;
    PositionTable<> positions((end - begin) / 6 + 16, slots);
    struct Prepared {
        PositionKey key;
        uint64_t hash;
    } prepared[kAhead + 1];
    const auto prefetch = [&](size_t i) {
        Prepared& ahead = prepared[i % (kAhead + 1)];
        ahead.key = PositionKey::of(vertex[index[i]].position);
        ahead.hash = ahead.key.hash();
        positions.prefetchEntry(ahead.hash);
    };
    for (size_t i = begin; i < begin + kAhead && i < end; ++i) prefetch(i);
    for (size_t i = begin; i < end; ++i) {
        if (i + kAhead < end) prefetch(i + kAhead);
        const ModelVertex& corner = vertex[index[i]];
        const float* p = corner.position;
        const Prepared& here = prepared[i % (kAhead + 1)];
        uint32_t k;
        if (!here.key.finite() && (r.infinite |= hasInfinity(p), ownSlot(p, here.key, infinitiesMatch))) {
            k = slots.append(p);
            r.part.push_back(kOwnPart);
        } else {
            k = positions.find(here.key, here.hash);
            if (k == kNone) {
                k = slots.append(p);
                positions.insert(k, here.hash);
                r.part.push_back(mergePartOf(here.hash, mergeParts));
            }
        }
        float* sum = slots[k].normal;
        sum[0] += corner.normal[0];
        sum[1] += corner.normal[1];
        sum[2] += corner.normal[2];
        ++slots.cornerCount(k);
        slotOfCorner[i] = k;
    }
}

// The next local slots of merge part q from slot `next` on, at most kBatch of them. Eight
// part numbers at a time: each part takes about one slot in `parts`.
size_t gatherPart(const uint8_t* part, size_t count, uint8_t q, size_t& next, uint32_t* batch) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t pattern = kOnes * q;
    size_t n = 0;
    size_t k = next;
    for (; k + 8 <= count && n + 8 <= kBatch; k += 8) {
        uint64_t word;
        std::memcpy(&word, part + k, sizeof word);
        const uint64_t x = word ^ pattern;                     // zero bytes: slots of part q
        uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);  // their top bits, exactly
        for (; zero != 0; zero &= zero - 1)
            batch[n++] = static_cast<uint32_t>(k + (__builtin_ctzll(zero) >> 3));
    }
    if (n + 8 <= kBatch)  // the last few, once there is room for them
        for (; k < count; ++k)
            if (part[k] == q) batch[n++] = static_cast<uint32_t>(k);
    next = k;
    return n;
}

// Where a merge part's distinct positions began: range and local slot.
struct Origin {
    uint32_t range, local;
};

// A merge part's distinct positions, read where they began: no copy of them is kept.
struct OriginSlots {
    const std::vector<RangeSlots>& ranges;
    const std::vector<Origin>& origin;
    const ModelVertex& operator[](uint32_t m) const {
        const Origin o = origin[m];
        return (*ranges[o.range].store)[o.local];
    }
};

// Step 2 for merge part q: every local slot of the part, in range order, looked up among the
// part's distinct positions.
void mergePart(std::vector<RangeSlots>& ranges, uint8_t q, std::vector<Origin>& origin) {
    size_t expected = 0;
    for (const RangeSlots& r : ranges) expected += r.part.size();
    expected = expected / ranges.size() + 16;  // about this part's share; the table can grow
    const OriginSlots distinct{ranges, origin};
    PositionTable<OriginSlots> positions(expected, distinct);
    uint32_t batch[kBatch];
    uint64_t hashes[kBatch];
    PositionKey keys[kBatch];
    for (uint32_t ri = 0; ri < ranges.size(); ++ri) {
        RangeSlots& r = ranges[ri];
        const SlotStore& local = *r.store;
        size_t next = 0;
        while (next < r.part.size()) {
            const size_t n = gatherPart(r.part.data(), r.part.size(), q, next, batch);
            for (size_t j = 0; j < n; ++j) {
                // The part's slots lie spread over the range's list: each one a line of its own.
                if (j + kAhead < n) __builtin_prefetch(local[batch[j + kAhead]].position);
                keys[j] = PositionKey::of(local[batch[j]].position);
                hashes[j] = keys[j].hash();
                if (j >= kAhead) continue;
                positions.prefetchEntry(hashes[j]);
            }
            for (size_t j = 0; j < n; ++j) {
                if (j + kAhead < n) positions.prefetchEntry(hashes[j + kAhead]);
                const uint32_t k = batch[j];
                uint32_t m = positions.find(keys[j], hashes[j]);
                if (m == kNone) {
                    m = static_cast<uint32_t>(origin.size());
                    origin.push_back({ri, k});
                    positions.insert(m, hashes[j]);
                    r.begins[k] = 1;
                }
                r.merged[k] = m;
            }
        }
    }
}

}  // namespace

bool collectPositionsInParts(ListView<ModelVertex> vertices, ListView<uint32_t> indices, bool infinitiesMatch,
                             unsigned parts, SlotStore& slots, std::vector<uint32_t>& slotOfCorner) {
    parts = std::min(parts, 254u);
    const size_t corners = indices.size();
    slotOfCorner.reserve(corners);
    populateInParts(slotOfCorner.data(), corners * sizeof(uint32_t));
    slotOfCorner.resize(corners);
    const ModelVertex* const vertex = vertices.data();
    const uint32_t* const index = indices.data();
    uint32_t* const slotOf = slotOfCorner.data();

    // 1. Ranges. Their lists are made here, on the calling thread: the C++ library may keep
    // what a thread allocated in that thread's own pool, which the calling thread's later
    // allocations (the device's buffers) then cannot reuse. Room for a quarter of the corners
    // as distinct positions; a mesh has about a sixth, anything else grows.
    std::vector<RangeSlots> ranges(parts);
    for (unsigned ri = 0; ri < parts; ++ri) {
        const PartRange range = partRange(corners, parts, ri);
        RangeSlots& r = ranges[ri];
        const size_t room = (range.end - range.begin) / 4 + 64;
        r.store = std::make_unique<SlotStore>(r.list, room, false);
        r.part.reserve(room);
        r.merged.reserve(room);
        r.begins.reserve(room);
        r.slot.reserve(room);
        r.pending.reserve(room / 16);
    }
    runParts(parts, [&](unsigned ri) {
        const PartRange range = partRange(corners, parts, ri);
        RangeSlots& r = ranges[ri];
        collectRange(vertex, index, range.begin, range.end, infinitiesMatch, parts, r, slotOf);
        r.merged.resize(r.part.size());
        r.begins.resize(r.part.size());
        r.slot.resize(r.part.size());
        for (size_t k = 0; k < r.part.size(); ++k) r.begins[k] = r.part[k] == kOwnPart;
    });

    // 2. Merge, then the slots that begin numbered in range order.
    std::vector<std::vector<Origin>> origins(parts);
    runParts(parts, [&](unsigned q) { mergePart(ranges, static_cast<uint8_t>(q), origins[q]); });
    std::vector<uint32_t> firstSlot(parts + 1, 0);
    for (unsigned ri = 0; ri < parts; ++ri)
        firstSlot[ri + 1] = firstSlot[ri] + static_cast<uint32_t>(std::count(ranges[ri].begins.begin(),
                                                                             ranges[ri].begins.end(), 1));
    runParts(parts, [&](unsigned ri) {
        RangeSlots& r = ranges[ri];
        uint32_t s = firstSlot[ri];
        for (size_t k = 0; k < r.begins.size(); ++k)
            if (r.begins[k]) r.slot[k] = s++;
    });
    runParts(parts, [&](unsigned ri) {
        RangeSlots& r = ranges[ri];
        for (size_t k = 0; k < r.begins.size(); ++k)
            if (!r.begins[k]) {
                const Origin o = origins[r.part[k]][r.merged[k]];
                r.slot[k] = ranges[o.range].slot[o.local];
            }
    });
    // What only the merge needed goes before the slots in all take their room.
    std::vector<std::vector<Origin>>().swap(origins);
    for (RangeSlots& r : ranges) {
        std::vector<uint8_t>().swap(r.part);
        std::vector<uint32_t>().swap(r.merged);
    }

    // 3. The slots that begin get their range's sums and counts; every corner its slot in all,
    // and the corners that continue a slot are noted for the sums.
    populateInParts(slots.room(), (firstSlot[parts] - slots.size()) * sizeof(ModelVertex));
    slots.resize(firstSlot[parts]);
    runParts(parts, [&](unsigned ri) {
        RangeSlots& r = ranges[ri];
        SlotStore& local = *r.store;
        for (uint32_t k = 0; k < r.begins.size(); ++k)
            if (r.begins[k]) {
                slots[r.slot[k]] = local[k];
                slots.cornerCount(r.slot[k]) = local.cornerCount(k);
            }
        const PartRange range = partRange(corners, parts, ri);
        for (size_t i = range.begin; i < range.end; ++i) {
            const uint32_t k = slotOf[i];
            slotOf[i] = r.slot[k];
            if (!r.begins[k]) r.pending.push_back(static_cast<uint32_t>(i));
        }
        r.store.reset();
        std::vector<ModelVertex>().swap(r.list);
    });
    bool infinite = false;
    for (const RangeSlots& r : ranges) {
        infinite |= r.infinite;
        for (uint32_t i : r.pending) {
            const uint32_t s = slotOf[i];
            const float* normal = vertex[index[i]].normal;
            float* sum = slots[s].normal;
            sum[0] += normal[0];
            sum[1] += normal[1];
            sum[2] += normal[2];
            ++slots.cornerCount(s);
        }
    }
    return infinite;
}

}  // namespace weld_tables
