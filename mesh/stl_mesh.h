// The mesh as read from a binary STL file, and its bounding box.
#pragma once

#include <cstdint>

#include "mesh/model_lists.h"

// One corner as the reader, the welder and the model vertex buffer see it (24 bytes).
struct ModelVertex {
    float position[3];
    float normal[3];
};

// Axis-aligned box of the model: on each axis it spans center - halfExtents .. center + halfExtents.
struct ModelBounds {
    float halfExtents[3];
    float center[3];
};

// A triangle soup: three vertices of its own per triangle, each carrying the face normal.
class StlMesh {
public:
    // Grown without zeroing: the reader writes every element itself, on every core.
    OwnerFilledList<ModelVertex> vertices;
    OwnerFilledList<uint32_t> indices;

    // Reads a binary STL file and appends its triangles (the mesh is expected to be empty).
    // Returns false, with the lists unchanged, when the file cannot be opened or read, is not
    // a regular file (a directory, FIFO, socket or device: refused without waiting), is
    // empty, is shorter than its 84-byte header or than the records its count announces
    // (a truncated file, a text-form STL), or when the lists cannot be allocated.
    // Bytes after the last record are ignored; stored facet normals are never used.
    // A large file is read and decoded in parts on every core.
    bool load(const char* path);

    // The box of all vertex positions, grown from the single point at the origin, vertex by
    // vertex in list order; the other cores pass over runs of vertices that cannot change it.
    ModelBounds computeBounds() const;
};
