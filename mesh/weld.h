// Welding: turns a triangle soup into an indexed mesh with averaged normals.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh/stl_mesh.h"

// Merges corners lying within sqrt(1e-5) of a welded vertex of the same unit cell (the cell
// of a position is given by the low 16 bits of each coordinate truncated toward zero; NaN,
// infinite or out-of-range coordinates give 0). Each corner, in index-list order, joins the
// earliest-created welded vertex of its cell whose creating position satisfies the
// single-precision test ((dx*dx + dy*dy) + dz*dz) < 1e-5f, or else creates a new one.
// A welded vertex keeps its creating corner's position; its normal becomes the normalised
// average of the normals of every corner merged into it (summed in index-list order, (0,0,0)
// when the average has zero length).
// Appends to both outputs, which must be empty on entry: weldedIndices gets exactly one
// index per input index. Every input index must be less than vertices.size().
// All three welds here spread a large model over every core (std::thread) and give the bits
// of the one-thread procedure; an allocation failure on any thread reaches the caller as
// std::bad_alloc after every thread has ended.
void weldVertices(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                  std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices);

// The same procedure and outputs, but a corner joins only a welded vertex whose position
// equals its own (float ==, per component: -0 equals 0, NaN equals nothing).
void weldVerticesExact(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                       std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices);

// True when welding crushed the model: more than 1 % of the triangles whose three corners had
// distinct positions ended with fewer than three distinct welded indices. This happens to
// models drawn in units so small that neighbouring corners lie within the merging distance.
bool weldCollapsedModel(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
                        const std::vector<uint32_t>& weldedIndices);

// The weld of the start-up: weldVertices, and when that crushed the model (weldCollapsedModel)
// weldVerticesExact in its place. The outputs are as for weldVertices; the result says whether
// the exact weld was used.
bool weldModel(ListView<ModelVertex> vertices, ListView<uint32_t> indices,
               std::vector<ModelVertex>& weldedVertices, std::vector<uint32_t>& weldedIndices);
