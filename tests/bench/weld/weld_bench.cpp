// Benchmark of the model preparation: StlMesh::load + computeBounds + weldVertices on
// generated models, against the same files read and decoded the same way and de-duplicated
// exactly with meshoptimizer (generateVertexRemap on positions, remap, normal averaging).
//
// Reports triangles per second and the peak heap during the pipeline in bytes per triangle,
// counted by the global operator new/delete of this program (meshoptimizer's allocations go
// through the same counter). The models are written into a temporary directory at start and
// removed at the end:
//   knot_1M   about 1M triangles spanning 100 units
//   knot_4M   about 4M triangles spanning 100 units
//   knot_70k  about 70k triangles spanning 0.2 units, crushed by the absolute merging
//             distance: the start-up's mend (collapse check, exact weld) runs in "startup"
// Single-threaded. Not part of the test suite: the figures depend on the machine. On a busy
// machine compare medians of interleaved repetitions:
//   weld_bench --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <meshoptimizer.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mesh/stl_mesh.h"
#include "mesh/weld.h"
#include "tools/sample_model.h"

// ---- Heap accounting ----------------------------------------------------------------------

namespace {
std::atomic<size_t> heapInUse{0};
std::atomic<size_t> heapPeak{0};

void* countedAllocate(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    const size_t now = heapInUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void countedFree(void* p) {
    if (!p)
        return;
    heapInUse.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

void* throwingAllocate(size_t size) {
    if (void* p = countedAllocate(size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(size_t size) { return throwingAllocate(size); }
void* operator new[](size_t size) { return throwingAllocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return countedAllocate(size); }
void operator delete(void* p) noexcept { countedFree(p); }
void operator delete[](void* p) noexcept { countedFree(p); }
void operator delete(void* p, size_t) noexcept { countedFree(p); }
void operator delete[](void* p, size_t) noexcept { countedFree(p); }

namespace {

void* meshoptAllocate(size_t size) { return throwingAllocate(size); }
void meshoptDeallocate(void* p) { countedFree(p); }

// ---- The pipelines ------------------------------------------------------------------------

struct Result {
    size_t weldedVertices = 0;
    bool collapsed = false;
    float checksum = 0; // keeps the work observable
};

// What WinMain does up to the welded lists, optionally with the mend for crushed models.
Result ourPipeline(const std::string& path, bool withMend) {
    StlMesh mesh;
    if (!mesh.load(path.c_str()))
        std::abort();
    const ModelBounds bounds = mesh.computeBounds();
    std::vector<ModelVertex> weldedVertices;
    std::vector<uint32_t> weldedIndices;
    Result r;
    if (withMend)
        r.collapsed = weldModel(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
    else
        weldVertices(mesh.vertices, mesh.indices, weldedVertices, weldedIndices);
    r.weldedVertices = weldedVertices.size();
    r.checksum = bounds.halfExtents[0] + weldedVertices.back().normal[1];
    return r;
}

// The same file, read and decoded by the same reader, de-duplicated exactly by position with
// meshoptimizer, then normals averaged per unique vertex over every corner.
Result meshoptPipeline(const std::string& path) {
    StlMesh mesh;
    if (!mesh.load(path.c_str()))
        std::abort();
    const ModelBounds bounds = mesh.computeBounds();
    const size_t vertexCount = mesh.vertices.size();
    const size_t indexCount = mesh.indices.size();

    std::vector<unsigned int> remap(vertexCount);
    const meshopt_Stream positions = {mesh.vertices.data(), sizeof(float) * 3, sizeof(ModelVertex)};
    const size_t unique = meshopt_generateVertexRemapMulti(remap.data(), mesh.indices.data(),
                                                           indexCount, vertexCount, &positions, 1);
    std::vector<ModelVertex> weldedVertices(unique);
    meshopt_remapVertexBuffer(weldedVertices.data(), mesh.vertices.data(), vertexCount,
                              sizeof(ModelVertex), remap.data());
    std::vector<uint32_t> weldedIndices(indexCount);
    meshopt_remapIndexBuffer(weldedIndices.data(), mesh.indices.data(), indexCount, remap.data());
    std::vector<unsigned int>().swap(remap);

    std::vector<uint32_t> counts(unique, 0);
    for (ModelVertex& v : weldedVertices)
        v.normal[0] = v.normal[1] = v.normal[2] = 0.0f;
    for (size_t i = 0; i < indexCount; ++i) {
        ModelVertex& w = weldedVertices[weldedIndices[i]];
        const float* n = mesh.vertices[mesh.indices[i]].normal;
        w.normal[0] += n[0];
        w.normal[1] += n[1];
        w.normal[2] += n[2];
        ++counts[weldedIndices[i]];
    }
    for (size_t k = 0; k < unique; ++k) {
        float* n = weldedVertices[k].normal;
        const float c = static_cast<float>(counts[k]);
        for (int a = 0; a < 3; ++a)
            n[a] /= c;
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int a = 0; a < 3; ++a)
            n[a] = length <= 0.0f ? 0.0f : n[a] / length;
    }
    Result r;
    r.weldedVertices = unique;
    r.checksum = bounds.halfExtents[0] + weldedVertices.back().normal[1];
    return r;
}

// ---- Models and registration --------------------------------------------------------------

struct Model {
    const char* name;
    SampleModelShape shape;
    std::string path;
    uint64_t triangles = 0;
};

template <class Pipeline>
void run(benchmark::State& state, const Model& model, Pipeline pipeline) {
    size_t worstPeak = 0;
    Result r;
    for (auto _ : state) {
        const size_t base = heapInUse.load();
        heapPeak.store(base);
        r = pipeline(model.path);
        benchmark::DoNotOptimize(r.checksum);
        worstPeak = std::max(worstPeak, heapPeak.load() - base);
    }
    const double triangles = double(model.triangles);
    state.counters["tris_per_s"] =
        benchmark::Counter(triangles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_B_per_tri"] = double(worstPeak) / triangles;
    state.counters["triangles"] = triangles;
    state.counters["welded_vertices"] = double(r.weldedVertices);
    state.counters["collapsed"] = r.collapsed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    meshopt_setAllocator(meshoptAllocate, meshoptDeallocate);
    benchmark::Initialize(&argc, argv);

    char dir[] = "/tmp/weld_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    static std::vector<Model> models = {
        {"knot_1M", {2000, 42, 100.0f}, "", 0},
        {"knot_4M", {4000, 84, 100.0f}, "", 0},
        {"knot_70k", {480, 12, 0.2f}, "", 0},
    };
    for (Model& m : models) {
        m.path = std::string(dir) + "/" + m.name + ".stl";
        m.triangles = sampleModelTriangles(m.shape);
        if (!writeSampleModel(m.path.c_str(), m.shape)) {
            std::fprintf(stderr, "cannot write %s\n", m.path.c_str());
            return 1;
        }
    }
    for (const Model& m : models) {
        benchmark::RegisterBenchmark((std::string(m.name) + "/ours_weld").c_str(),
                                     [&m](benchmark::State& s) {
                                         run(s, m, [](const std::string& p) { return ourPipeline(p, false); });
                                     })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(m.name) + "/ours_startup_with_mend").c_str(),
                                     [&m](benchmark::State& s) {
                                         run(s, m, [](const std::string& p) { return ourPipeline(p, true); });
                                     })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(m.name) + "/meshopt").c_str(),
                                     [&m](benchmark::State& s) { run(s, m, meshoptPipeline); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Model& m : models)
        std::remove(m.path.c_str());
    rmdir(dir);
    return 0;
}
