// The STL reader on whole files: any bytes, written to a file of this process and read back
// with StlMesh::load. The result must follow the file's own layout: false exactly when the file
// is empty, shorter than the header or than the records its count announces; otherwise one
// vertex per corner with the file's position bits and the indices 0, 1, 2, ...
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "tests/fuzz/fuzz_check.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_stl_reader." + std::to_string(getpid()) +
               ".stl";
    }();
    return path;
}

void removeScratch() { std::remove(scratchPath().c_str()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The path first: statics go in the reverse order of their making, and removeScratch at
    // exit needs the path still there (made after the registration, it went first and the
    // file stayed).
    static const bool registered = (scratchPath(), std::atexit(removeScratch), true);
    (void)registered;
    FILE* out = std::fopen(scratchPath().c_str(), "wb");
    FUZZ_CHECK(out != nullptr, "cannot write the scratch file");
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, out) == size, "short write of the scratch file");
    FUZZ_CHECK(std::fclose(out) == 0, "cannot write the scratch file");

    StlMesh mesh;
    const bool loaded = mesh.load(scratchPath().c_str());

    uint32_t count = 0;
    if (size >= 84) std::memcpy(&count, data + 80, sizeof count);
    const bool wellFormed = size >= 84 && size - 84 >= 50 * static_cast<uint64_t>(count);
    FUZZ_CHECK(loaded == wellFormed, "load's result disagrees with the file's layout");
    if (!loaded) {
        FUZZ_CHECK(mesh.vertices.empty() && mesh.indices.empty(), "a failed load left data");
        return 0;
    }
    FUZZ_CHECK(mesh.vertices.size() == 3 * static_cast<size_t>(count), "vertex count");
    FUZZ_CHECK(mesh.indices.size() == 3 * static_cast<size_t>(count), "index count");
    for (uint32_t i = 0; i < 3 * count; ++i) {
        FUZZ_CHECK(mesh.indices[i] == i, "indices of a soup run 0, 1, 2, ...");
        const uint8_t* corner = data + 84 + 50 * (i / 3) + 12 + 12 * (i % 3);
        FUZZ_CHECK(std::memcmp(mesh.vertices[i].position, corner, 12) == 0,
                   "a position differs from the file's bits");
    }

    // What the viewer does next with any model it could read.
    (void)mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
    FUZZ_CHECK(weldedIndices.size() == mesh.indices.size(), "one welded index per index");
    for (uint32_t index : weldedIndices)
        FUZZ_CHECK(index < weldedVertices.size(), "a welded index past the welded vertices");
    return 0;
}
