// The weld's first pass on every core: the same slots, sums and counts as the one-thread pass
// in weld.cpp. Internal to mesh/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/stl_mesh.h"
#include "mesh/weld_slot_store.h"

namespace weld_tables {

// The first pass over all corners in `parts` parts: one slot per distinct position in order
// of first appearance, the normals of its corners summed in index-list order and counted, and
// each corner's slot in slotOfCorner (resized to one element per corner on entry). A corner
// with a NaN coordinate (or, when infinitiesMatch is false, an infinite one) gets a slot of
// its own. Returns whether any corner has an infinite coordinate. slots must be empty.
//
// Each part runs the one-thread pass over a range of corners of its own; the ranges' positions
// are then merged in range order, and the sums of slots that span ranges finished range after
// range (weld_parts.cpp says how).
bool collectPositionsInParts(ListView<ModelVertex> vertices, ListView<uint32_t> indices, bool infinitiesMatch,
                             unsigned parts, SlotStore& slots, std::vector<uint32_t>& slotOfCorner);

}  // namespace weld_tables
