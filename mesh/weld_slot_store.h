// The weld's slots: the distinct positions in order of first appearance, with their normal
// sums, in the output vertex list. Internal to mesh/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/large_pages.h"
#include "mesh/stl_mesh.h"

namespace weld_tables {

// The distinct positions in order of first appearance, kept where the weld's output goes: one
// vertex per slot at the end of the output vertex list, with the creating corner's position
// and, in its normal, the normals of the slot's corners summed so far; the corner counts lie
// beside it. Room for one slot per corner is reserved at the start: that takes address space
// (on Windows also commit charge) but no pages until used, and the list never moves, so no
// moment has two copies alive. The output keeps that capacity.
class SlotStore {
public:
    // Without largePages, the room is left to small pages: a part of the first pass fills
    // about a sixth of its room, and large pages would hold the rest of the lines they cover.
    SlotStore(std::vector<ModelVertex>& list, size_t cornerCount, bool largePages = true)
        : list_(list), first_(list.size()) {
        list.reserve(first_ + cornerCount);
        counts_.reserve(cornerCount);
        if (!largePages) return;
        adviseLargePages(list.data() + first_, cornerCount * sizeof(ModelVertex));
        adviseLargePages(counts_.data(), cornerCount * sizeof(uint32_t));
    }
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;

    uint32_t size() const { return static_cast<uint32_t>(list_.size() - first_); }
    ModelVertex& operator[](uint32_t i) { return list_[first_ + i]; }
    const ModelVertex& operator[](uint32_t i) const { return list_[first_ + i]; }
    // Corners of the slot so far, the creating one included.
    uint32_t& cornerCount(uint32_t i) { return counts_[i]; }

    // Written in place, coordinate by coordinate: a vertex put together on the stack came
    // back in loads that straddled its stores.
    uint32_t append(const float* position) {
        ModelVertex& slot = list_.emplace_back();  // zeroed: no normals summed yet
        slot.position[0] = position[0];
        slot.position[1] = position[1];
        slot.position[2] = position[2];
        counts_.push_back(0);
        return size() - 1;
    }

    // Makes the slots count in all: the first ones stay as they are, the rest are dropped, or
    // new ones are zeroed for their owners to fill in.
    void resize(uint32_t count) {
        list_.resize(first_ + count);
        counts_.resize(count);
    }

    // Where the next slot goes: the list's room beyond its slots.
    ModelVertex* room() { return list_.data() + list_.size(); }

    // The counts, for reuse once the slots' own are no longer needed.
    std::vector<uint32_t>& counts() { return counts_; }

private:
    std::vector<ModelVertex>& list_;
    size_t first_;
    std::vector<uint32_t> counts_;
};

}  // namespace weld_tables
