// Writes what the viewer makes of STL files, byte for byte, so that the Windows build and the
// Linux build can be compared on the same files.
// Usage: weld_dump OUTFILE STL...
// For each file, OUTFILE gets: the bounds (6 floats), then the lists of weldVertices and of
// weldVerticesExact (each: vertex count, index count as uint32, the vertices' bytes, the
// indices' bytes), then weldModel's choice (one byte, 1 for the exact weld). A file that cannot
// be read gets a single 0xFFFFFFFF. stdout gets one summary line per file.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mesh/stl_mesh.h"
#include "mesh/weld.h"

namespace {

void writeLists(std::FILE* out, const std::vector<ModelVertex>& vertices,
                const std::vector<uint32_t>& indices) {
    const uint32_t counts[2] = {static_cast<uint32_t>(vertices.size()),
                                static_cast<uint32_t>(indices.size())};
    std::fwrite(counts, sizeof counts, 1, out);
    std::fwrite(vertices.data(), sizeof(ModelVertex), vertices.size(), out);
    std::fwrite(indices.data(), sizeof(uint32_t), indices.size(), out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: weld_dump OUTFILE STL...\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "weld_dump: cannot write %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        StlMesh mesh;
        if (!mesh.load(argv[i])) {
            const uint32_t unreadable = 0xFFFFFFFFu;
            std::fwrite(&unreadable, sizeof unreadable, 1, out);
            std::printf("%s: not read\n", argv[i]);
            continue;
        }
        const ModelBounds bounds = mesh.computeBounds();
        std::fwrite(&bounds, sizeof bounds, 1, out);

        std::vector<ModelVertex> welded, exact, chosen;
        std::vector<uint32_t> weldedIndices, exactIndices, chosenIndices;
        weldVertices(mesh.vertices, mesh.indices, welded, weldedIndices);
        weldVerticesExact(mesh.vertices, mesh.indices, exact, exactIndices);
        const bool exactChosen = weldModel(mesh.vertices, mesh.indices, chosen, chosenIndices);
        writeLists(out, welded, weldedIndices);
        writeLists(out, exact, exactIndices);
        const unsigned char choice = exactChosen ? 1 : 0;
        std::fwrite(&choice, 1, 1, out);
        std::printf("%s: %zu triangles, %zu welded vertices, %zu exactly shared, %s weld\n",
                    argv[i], mesh.indices.size() / 3, welded.size(), exact.size(),
                    exactChosen ? "exact" : "distance");
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "weld_dump: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
