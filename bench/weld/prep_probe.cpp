// One mesh preparation in a fresh process, as the viewer's start-up does it, for
// run_prep_bench.sh, which starts this program once per run and alternates the sides.
// Usage: prep_probe SIDE FILE
//   ours       StlMesh::load + computeBounds + weldModel (what WinMain does before the window)
//   reference  the file mapped, the corners' positions packed at a 12-byte stride and
//              meshopt_generateVertexRemap on them: exact sharing without normals or bounds
//   floor      one read() of the whole file into one buffer and the records decoded on one
//              thread into 24-byte vertices with face normals: what a single-threaded reader
//              cannot go below
// Prints "<milliseconds> <peak resident MB above the start> <vertices>" on one line, the time
// taken from just before the file is opened to the finished lists (before they are freed: a
// viewer keeps them, and no user waits for their release).
#include <meshoptimizer.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/weld/reference_normal.h"
#include "bench/weld/resident_memory.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"

namespace {

// When the side's lists were finished.
std::chrono::steady_clock::time_point finished;

size_t ours(const char* path) {
    StlMesh mesh;
    if (!mesh.load(path)) std::abort();
    const ModelBounds bounds = mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
    finished = std::chrono::steady_clock::now();
    volatile float keep = bounds.center[0];
    (void)keep;
    return weldedVertices.size();
}

size_t reference(const char* path) {
    const int fd = open(path, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) std::abort();
    const size_t size = size_t(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) std::abort();
    close(fd);
    const char* bytes = static_cast<const char*>(mapped);
    uint32_t count;
    std::memcpy(&count, bytes + 80, 4);
    if (size < 84 + 50 * size_t(count)) std::abort();
    const size_t corners = 3 * size_t(count);
    std::vector<float> positions(3 * corners);
    for (size_t t = 0; t < count; ++t) std::memcpy(&positions[9 * t], bytes + 84 + 50 * t + 12, 36);
    munmap(mapped, size);
    std::vector<unsigned int> remap(corners);
    const size_t unique = meshopt_generateVertexRemap(remap.data(), static_cast<const unsigned int*>(nullptr),
                                                      corners, positions.data(), corners, 12);
    finished = std::chrono::steady_clock::now();
    return unique;
}

size_t floorRun(const char* path) {
    const int fd = open(path, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) std::abort();
    const size_t size = size_t(status.st_size);
    std::unique_ptr<char[]> bytes(new char[size]);
    if (read(fd, bytes.get(), size) != ssize_t(size))  // one read: files here are under 2 GB
        std::abort();
    close(fd);
    uint32_t count;
    std::memcpy(&count, bytes.get() + 80, 4);
    if (size < 84 + 50 * size_t(count)) std::abort();
    std::vector<ModelVertex> vertices(3 * size_t(count));
    decodeReferenceRecords(bytes.get() + 84, count, vertices.data());
    finished = std::chrono::steady_clock::now();
    return vertices.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: prep_probe ours|reference|floor FILE\n");
        return 2;
    }
    size_t (*side)(const char*) = std::strcmp(argv[1], "ours") == 0        ? ours
                                  : std::strcmp(argv[1], "reference") == 0 ? reference
                                  : std::strcmp(argv[1], "floor") == 0     ? floorRun
                                                                           : nullptr;
    if (!side) {
        std::fprintf(stderr, "prep_probe: unknown side %s\n", argv[1]);
        return 2;
    }
    const size_t before = residentBytes();
    const auto start = std::chrono::steady_clock::now();
    const size_t vertices = side(argv[2]);
    const double ms = std::chrono::duration<double, std::milli>(finished - start).count();
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %.1f %zu\n", ms, (double(usage.ru_maxrss) * 1024 - double(before)) / 1e6, vertices);
    return 0;
}
