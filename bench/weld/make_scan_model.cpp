// Writes the weld benchmark's scan-like model as a binary STL file.
// Usage: make_scan_model <out.stl> [rings sides seed]
#include <cstdio>
#include <cstdlib>

#include "scan_model.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s <out.stl> [rings sides seed]\n", argv[0]);
        return 2;
    }
    ScanModelShape shape;
    if (argc == 5) {
        shape.rings = std::atoi(argv[2]);
        shape.sides = std::atoi(argv[3]);
        shape.seed = uint32_t(std::strtoul(argv[4], nullptr, 10));
        if (shape.rings < 3 || shape.sides < 3) {
            std::fprintf(stderr, "%s: rings >= 3, sides >= 3\n", argv[0]);
            return 2;
        }
    }
    if (!writeScanModel(argv[1], shape)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
