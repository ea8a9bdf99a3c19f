// Benchmark of the model preparation at start-up, against a fair meshoptimizer pipeline.
//
// ours:      StlMesh::load + computeBounds + weldModel, what WinMain does up to the welded
//            lists (the collapse check and, on a crushed model, the exact weld included).
// reference: the file read with one read into one buffer and decoded straight into a pre-sized
//            vector of 24-byte vertices with face normals (no StlMesh, no bounds),
//            meshopt_generateVertexRemapMulti on the positions, meshopt_remapVertexBuffer and
//            meshopt_remapIndexBuffer, then the normals summed per vertex and normalised.
//
// Models, written into a temporary directory at start and removed at the end:
//   scan_69k  a scan-like model 0.16 units across (scan_model.h): irregular, noisy triangles
//             whose corners lie within the merging distance of their neighbours, so the
//             start-up takes the exact weld
//   knot_1M   the sample knot at about 1M triangles, 100 units across
//   knot_4M   the same at about 4M triangles
// Counters: triangles per second and the welded vertex count. Before the timings the program
// runs each pipeline once in a fresh process of its own and prints its peak resident memory
// above the process's size at start (getrusage's maxrss), per triangle: the mesh code takes
// its large tables straight from the system, where a heap counter would not see them.
//
// Ours spreads over every core, the reference runs on one thread. Both run warm here, repeated
// in one process; run_prep_bench.sh times them as a user starts the viewer, one fresh process
// per run, against a stronger reference. Not part of the test suite: the figures depend on the machine.
// Compare medians of interleaved repetitions (run_weld_bench.sh prints the ratios):
//   weld_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/weld/reference_normal.h"
#include "bench/weld/resident_memory.h"
#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "scan_model.h"
#include "tools/sample_model.h"

namespace {

// ---- The pipelines ------------------------------------------------------------------------

struct Result {
    size_t weldedVertices = 0;
    bool exactWeld = false;
    float checksum = 0;  // keeps the work observable
};

Result ours(const std::string& path) {
    StlMesh mesh;
    if (!mesh.load(path.c_str())) std::abort();
    const ModelBounds bounds = mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    Result r;
    r.exactWeld = weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
    r.weldedVertices = weldedVertices.size();
    r.checksum = bounds.halfExtents[0] + weldedVertices.back().normal[1] + float(weldedIndices.back());
    return r;
}

Result reference(const std::string& path) {
    // One read of the whole file into one buffer.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || std::fseek(file, 0, SEEK_END) != 0) std::abort();
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::unique_ptr<char[]> bytes(new char[size]);
    if (std::fread(bytes.get(), 1, size_t(size), file) != size_t(size)) std::abort();
    std::fclose(file);
    uint32_t count;
    std::memcpy(&count, bytes.get() + 80, 4);
    if (size_t(size) < 84 + 50 * size_t(count)) std::abort();

    // Decoded straight into the pre-sized vertex list, face normals included.
    const size_t corners = 3 * size_t(count);
    std::vector<ModelVertex> vertices(corners);
    decodeReferenceRecords(bytes.get() + 84, count, vertices.data());
    bytes.reset();

    // Exact sharing of equal positions.
    std::vector<unsigned int> remap(corners);
    const meshopt_Stream positions = {vertices.data(), sizeof(float) * 3, sizeof(ModelVertex)};
    const size_t unique =
        meshopt_generateVertexRemapMulti(remap.data(), nullptr, corners, corners, &positions, 1);
    std::vector<ModelVertex> weldedVertices(unique);
    meshopt_remapVertexBuffer(weldedVertices.data(), vertices.data(), corners, sizeof(ModelVertex),
                              remap.data());
    std::vector<uint32_t> weldedIndices(corners);
    meshopt_remapIndexBuffer(weldedIndices.data(), nullptr, corners, remap.data());
    std::vector<unsigned int>().swap(remap);

    // Normals: every corner's face normal summed per welded vertex, averaged, normalised.
    std::vector<uint32_t> counts(unique, 0);
    for (ModelVertex& v : weldedVertices) v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    for (size_t i = 0; i < corners; ++i) {
        float* sum = weldedVertices[weldedIndices[i]].normal;
        const float* n = vertices[i].normal;
        sum[0] += n[0];
        sum[1] += n[1];
        sum[2] += n[2];
        ++counts[weldedIndices[i]];
    }
    for (size_t k = 0; k < unique; ++k) {
        float* n = weldedVertices[k].normal;
        const float c = static_cast<float>(counts[k]);
        for (int a = 0; a < 3; ++a) n[a] /= c;
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int a = 0; a < 3; ++a) n[a] = length <= 0.0f ? 0.0f : n[a] / length;
    }
    Result r;
    r.weldedVertices = unique;
    r.checksum = weldedVertices.back().normal[1] + float(weldedIndices.back());
    return r;
}

using Pipeline = Result (*)(const std::string&);

struct Side {
    const char* name;
    Pipeline run;
};
const Side kSides[] = {{"ours", ours}, {"reference", reference}};

// ---- Models -------------------------------------------------------------------------------

struct Model {
    const char* name;
    std::string path;
    uint64_t triangles = 0;
};

template <class Shape, class Count, class Write>
bool writeModel(Model& model, const std::string& dir, const Shape& shape, Count count, Write write) {
    model.path = dir + "/" + model.name + ".stl";
    model.triangles = count(shape);
    return write(model.path.c_str(), shape);
}

// ---- Peak resident memory, one run in a fresh process -------------------------------------

// weld_bench --peak-rss <side> <file>: prints the peak resident bytes above the start.
int measurePeak(const char* side, const char* path) {
    for (const Side& s : kSides)
        if (std::strcmp(s.name, side) == 0) {
            const size_t before = residentBytes();
            const Result r = s.run(path);
            benchmark::DoNotOptimize(r.checksum);
            rusage usage;
            getrusage(RUSAGE_SELF, &usage);
            std::printf("%zu\n", size_t(usage.ru_maxrss) * 1024 - before);
            return 0;
        }
    return 2;
}

void printPeaks(const std::vector<Model>& models) {
    std::printf("Peak resident memory of one run in a fresh process, above its size at start:\n");
    for (const Model& m : models)
        for (const Side& s : kSides) {
            const std::string command =
                "/proc/" + std::to_string(getpid()) + "/exe --peak-rss " + s.name + " " + m.path;
            std::FILE* child = popen(command.c_str(), "r");
            size_t bytes = 0;
            const bool read = child && std::fscanf(child, "%zu", &bytes) == 1;
            if (child) pclose(child);
            if (!read) {
                std::printf("  %-9s %-9s failed\n", m.name, s.name);
                continue;
            }
            std::printf("  %-9s %-9s %7.1f MB  %6.1f B/triangle\n", m.name, s.name, bytes / 1e6,
                        double(bytes) / double(m.triangles));
        }
    std::fflush(stdout);
}

void run(benchmark::State& state, const Model& model, Pipeline pipeline) {
    Result r;
    for (auto _ : state) {
        r = pipeline(model.path);
        benchmark::DoNotOptimize(r.checksum);
    }
    const double triangles = double(model.triangles);
    state.counters["tris_per_s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["welded_vertices"] = double(r.weldedVertices);
    state.counters["exact_weld"] = r.exactWeld ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--peak-rss") == 0) return measurePeak(argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);

    char dir[] = "/tmp/weld_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    static std::vector<Model> models = {{"scan_69k", "", 0}, {"knot_1M", "", 0}, {"knot_4M", "", 0}};
    const bool written = writeModel(models[0], dir, ScanModelShape{}, scanModelTriangles, writeScanModel) &&
                         writeModel(models[1], dir, SampleModelShape{2000, 42, 100.0f}, sampleModelTriangles,
                                    writeSampleModel) &&
                         writeModel(models[2], dir, SampleModelShape{4000, 84, 100.0f}, sampleModelTriangles,
                                    writeSampleModel);
    if (!written) {
        std::fprintf(stderr, "cannot write the models into %s\n", dir);
        return 1;
    }
    if (!std::getenv("WELD_BENCH_NO_PEAKS")) printPeaks(models);
    for (const Model& m : models)
        for (const Side& s : kSides)
            benchmark::RegisterBenchmark((std::string(m.name) + "/" + s.name).c_str(),
                                         [&m, &s](benchmark::State& state) { run(state, m, s.run); })
                ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Model& m : models) std::remove(m.path.c_str());
    rmdir(dir);
    return 0;
}
