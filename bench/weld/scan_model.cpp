#include "scan_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRingRadius = 0.055;  // the ring's centre line
constexpr double kTubeRadius = 0.025;  // so the model is 0.16 units across
constexpr double kLumps = 0.12;        // relative depth of the tube's lumps
constexpr double kNoise = 1.5e-4;      // scanner noise along the surface normal, in units
// Below 0.5, so neighbouring samples cannot swap places: two offsets of 0.3 towards each other
// still leave 0.4 of a spacing.
constexpr double kJitter = 0.3;        // of a sample spacing, in each parameter
const double kCentre[3] = {0.31, -0.27, 0.12};

}  // namespace

// Two triangles per grid cell: 264 rings of 131 sides give 69168.
uint64_t scanModelTriangles(const ScanModelShape& shape) {
    return 2ull * uint64_t(shape.rings) * uint64_t(shape.sides);
}

bool writeScanModel(const char* path, const ScanModelShape& shape) {
    // One position per sample of the (ring, side) grid, shared by the triangles around it.
    std::mt19937 rng(shape.seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<float> grid(size_t(shape.rings) * shape.sides * 3);
    for (int i = 0; i < shape.rings; ++i)
        for (int j = 0; j < shape.sides; ++j) {
            const double u = 2 * kPi * (i + kJitter * unit(rng)) / shape.rings;
            const double v = 2 * kPi * (j + kJitter * unit(rng)) / shape.sides;
            const double lumps = 1 + kLumps * std::sin(3 * u + 1.3) * std::cos(2 * v + 5 * u);
            const double r = kTubeRadius * lumps + kNoise * unit(rng);
            const double ring = kRingRadius + r * std::cos(v);
            float* p = &grid[(size_t(i) * shape.sides + j) * 3];
            p[0] = float(kCentre[0] + ring * std::cos(u));
            p[1] = float(kCentre[1] + ring * std::sin(u));
            p[2] = float(kCentre[2] + r * std::sin(v));
        }
    const auto at = [&](int i, int j) {
        return &grid[(size_t(i % shape.rings) * shape.sides + j % shape.sides) * 3];
    };

    std::string bytes(80, '\0');
    std::memcpy(&bytes[0], "scan-like benchmark model", 25);
    const uint32_t count = uint32_t(scanModelTriangles(shape));
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.reserve(84 + size_t(count) * 50);
    const auto record = [&](const float* a, const float* b, const float* c) {
        const char zeros[14] = {};
        bytes.append(zeros, 12);  // stored normal: the reader computes its own
        bytes.append(reinterpret_cast<const char*>(a), 12);
        bytes.append(reinterpret_cast<const char*>(b), 12);
        bytes.append(reinterpret_cast<const char*>(c), 12);
        bytes.append(zeros, 2);
    };
    for (int i = 0; i < shape.rings; ++i)
        for (int j = 0; j < shape.sides; ++j) {
            record(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            record(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return (std::fclose(file) == 0) && written;
}
