// Writes the project's sample model as a binary STL file.
// Usage: make_sample_model <out.stl> [rings sides-per-flute span]
#include <cstdio>
#include <cstdlib>

#include "tools/sample_model.h"

int main(int argc, char** argv) {
    // The three shape numbers come together or not at all; without them the defaults of
    // SampleModelShape hold.
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s <out.stl> [rings sides-per-flute span]\n", argv[0]);
        return 2;
    }
    SampleModelShape shape;
    if (argc == 5) {
        // atoi gives 0 for text that is no number, which the minimums below then refuse.
        shape.rings = std::atoi(argv[2]);
        shape.sidesPerFlute = std::atoi(argv[3]);
        shape.span = float(std::atof(argv[4]));
        if (shape.rings < 3 || shape.sidesPerFlute < 2 || shape.span < 0) {
            std::fprintf(stderr, "%s: rings >= 3, sides-per-flute >= 2, span >= 0\n", argv[0]);
            return 2;
        }
    }
    // Exit code 1 means the writing failed; 2 is kept for wrong arguments.
    if (!writeSampleModel(argv[1], shape)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
