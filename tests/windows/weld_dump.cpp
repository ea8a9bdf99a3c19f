// Writes what the viewer makes of STL files, byte for byte, so that the Windows build and the
// Linux build can be compared on the same files.
// Usage: weld_dump OUTFILE STL...
// For each file, OUTFILE gets: the bounds (6 floats), then the lists of weldVertices and of
// weldVerticesExact (each: vertex count, index count as uint32, the vertices' bytes, the
// indices' bytes), then weldModel's choice (one byte, 1 for the exact weld). A file that cannot
// be read gets a single 0xFFFFFFFF. stdout gets one summary line per file.
// Each file is read and welded once on the cores as the program finds them and again in
// several forced numbers of parts; the dumps must agree bit for bit, or the tool fails.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh/parallel.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"

namespace {

void append(std::string& out, const void* data, size_t bytes) {
    out.append(static_cast<const char*>(data), bytes);
}

void writeLists(std::string& out, const std::vector<ModelVertex>& vertices,
                const std::vector<uint32_t>& indices) {
    const uint32_t counts[2] = {static_cast<uint32_t>(vertices.size()),
                                static_cast<uint32_t>(indices.size())};
    append(out, counts, sizeof counts);
    append(out, vertices.data(), sizeof(ModelVertex) * vertices.size());
    append(out, indices.data(), sizeof(uint32_t) * indices.size());
}

// The dump of one file, and its summary line.
std::string dumpOf(const char* path, std::string& summary) {
    std::string out;
    StlMesh mesh;
    if (!mesh.load(path)) {
        const uint32_t unreadable = 0xFFFFFFFFu;
        append(out, &unreadable, sizeof unreadable);
        summary = std::string(path) + ": not read";
        return out;
    }
    const ModelBounds bounds = mesh.computeBounds();
    append(out, &bounds, sizeof bounds);

    std::vector<ModelVertex> welded, exact, chosen;
    std::vector<uint32_t> weldedIndices, exactIndices, chosenIndices;
    weldVertices(mesh.vertices, mesh.indices, welded, weldedIndices);
    weldVerticesExact(mesh.vertices, mesh.indices, exact, exactIndices);
    const bool exactChosen = weldModel(mesh.vertices, mesh.indices, chosen, chosenIndices);
    writeLists(out, welded, weldedIndices);
    writeLists(out, exact, exactIndices);
    const unsigned char choice = exactChosen ? 1 : 0;
    append(out, &choice, 1);
    char line[512];
    std::snprintf(line, sizeof line, "%s: %zu triangles, %zu welded vertices, %zu exactly shared, %s weld",
                  path, mesh.indices.size() / 3, welded.size(), exact.size(),
                  exactChosen ? "exact" : "distance");
    summary = line;
    return out;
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
        std::string summary;
        const std::string dump = dumpOf(argv[i], summary);
        for (unsigned parts : {2u, 3u, 7u}) {
            std::string ignored;
            const bool same = [&] {
                const ForcedParts forced(parts);
                return dumpOf(argv[i], ignored) == dump;
            }();
            if (!same) {
                std::fprintf(stderr, "weld_dump: %s: %u parts differ from the cores' own\n", argv[i], parts);
                return 1;
            }
        }
        std::fwrite(dump.data(), 1, dump.size(), out);
        std::printf("%s\n", summary.c_str());
    }
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "weld_dump: cannot write %s\n", argv[1]);
        return 2;
    }
    return 0;
}
