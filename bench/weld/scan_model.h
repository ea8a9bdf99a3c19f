// A model like a real scan in small units, for the weld benchmark: a lumpy ring 0.16 units
// across, its surface sampled irregularly and with noise, about 69k triangles whose edges
// (about 0.0013 units) are shorter than the weld's merging distance. Corners are shared bit
// for bit between neighbouring triangles, counter-clockwise seen from outside.
#pragma once

#include <cstdint>

struct ScanModelShape {
    int rings = 264;  // samples around the ring
    int sides = 131;  // samples around its tube
    uint32_t seed = 1;
};

uint64_t scanModelTriangles(const ScanModelShape& shape);

// Writes the model as a binary STL file; false when the file cannot be written.
bool writeScanModel(const char* path, const ScanModelShape& shape);
