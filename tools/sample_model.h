// The project's sample model: a fluted (2, 3) torus knot. The tube's cross-section has six
// sharp ridges with rounded flutes between them, tessellated finely next to the ridges so
// that they stay crisp after normal smoothing. The knot stands in the XZ plane (Z up), so a
// viewer that turns it about Z shows it face-on and edge-on in turn.
#pragma once

#include <cstdint>

struct SampleModelShape {
    int rings = 720;         // cross-sections along the knot
    int sidesPerFlute = 18;  // vertices per flute around the tube (six flutes)
    float span = 0.0f;       // largest extent of the model; 0 keeps the natural size (~28)
};

// Triangle count of the shape: two per quad of the ring x side grid.
uint64_t sampleModelTriangles(const SampleModelShape& shape);

// Writes the shape as a binary STL file: a closed surface, corners shared bit for bit between
// neighbouring triangles, counter-clockwise seen from outside, stored normals filled in.
// Returns false when the file cannot be written.
bool writeSampleModel(const char* path, const SampleModelShape& shape);
