// weldVertices and weldVerticesExact on any vertex data, compared bit for bit with the tests'
// reference welder (tests/mesh/weld_reference.h; NaN normals see sameFloat); weldModel against
// the reference of the weld it chose.
//
// Input: one byte of flags, then the data. Without bit 0 every 24 bytes are a vertex (three
// position floats, three normal floats, raw bits: NaN, infinities, denormals, anything) and the
// indices are 0, 1, 2, ... as the STL reader makes them. With bit 0 the next byte is the number
// of vertices (1..256), then the vertices (missing bytes are zero), then one index per byte
// (taken modulo the vertex count), so corners can be shared and repeated. Bits 1 to 3 of the
// flags, plus one, are the number of parts that the welds are cut into (1 to 8): every number
// must give the reference's bits. An input whose crowded cells would keep the reference busy
// for seconds is checked against the weld in one part instead (see kReferenceTests).
#include "mesh/parallel.h"
#include "mesh/weld.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/mesh/weld_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Input {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
};

Input decode(const uint8_t* data, size_t size) {
    Input in;
    if (size == 0) return in;
    const uint8_t flags = data[0];
    ++data;
    --size;
    if (!(flags & 1)) {
        in.vertices.resize(size / sizeof(ModelVertex));
        if (!in.vertices.empty())
            std::memcpy(in.vertices.data(), data, in.vertices.size() * sizeof(ModelVertex));
        for (uint32_t i = 0; i < in.vertices.size(); ++i) in.indices.push_back(i);
        return in;
    }
    if (size == 0) return in;
    const size_t count = size_t{data[0]} + 1;
    ++data;
    --size;
    in.vertices.resize(count);  // value-initialised: missing bytes stay zero
    const size_t vertexBytes = std::min(size, count * sizeof(ModelVertex));
    std::memcpy(in.vertices.data(), data, vertexBytes);
    for (size_t i = vertexBytes; i < size; ++i) in.indices.push_back(data[i] % count);
    return in;
}

// Positions are copied, so their bits must match exactly. Normals are sums and quotients: where
// the reference's is NaN the weld's must be NaN too, but which NaN (its sign, its payload) is
// not fixed, since C++ leaves the operand order of a + b to the compiler and x86 returns the
// NaN of one operand. Every other normal must match bit for bit, signed zeros included.
bool sameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(const std::vector<ModelVertex>& a, const std::vector<ModelVertex>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (std::memcmp(a[k].position, b[k].position, sizeof a[k].position) != 0) return false;
        for (int c = 0; c < 3; ++c)
            if (!sameFloat(a[k].normal[c], b[k].normal[c])) return false;
    }
    return true;
}

// One weld's two lists.
struct Welded {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
};

// What the three welds give for an input: weldVertices and weldVerticesExact on all its
// indices, and the start-up's choice (weldModel) on its whole triangles.
struct Welds {
    Welded near, exact, model;
    bool modelIsExact = false;
};

Welds ours(const Input& in, const std::vector<uint32_t>& triangles) {
    Welds w;
    weldVertices(in.vertices, in.indices, w.near.vertices, w.near.indices);
    weldVerticesExact(in.vertices, in.indices, w.exact.vertices, w.exact.indices);
    w.modelIsExact = weldModel(in.vertices, triangles, w.model.vertices, w.model.indices);
    return w;
}

// The reference's welds; the choice is weldCollapsedModel's on the reference's near weld of the
// whole triangles.
Welds expected(const Input& in, const std::vector<uint32_t>& triangles) {
    Welds w;
    reference::weldVertices(in.vertices, in.indices, w.near.vertices, w.near.indices);
    reference::weldVerticesExact(in.vertices, in.indices, w.exact.vertices, w.exact.indices);
    Welded nearTriangles;
    if (triangles.size() == in.indices.size())  // whole triangles already: welded above
        nearTriangles = w.near;
    else reference::weldVertices(in.vertices, triangles, nearTriangles.vertices, nearTriangles.indices);
    w.modelIsExact = weldCollapsedModel(in.vertices, triangles, nearTriangles.indices);
    if (w.modelIsExact)
        reference::weldVerticesExact(in.vertices, triangles, w.model.vertices, w.model.indices);
    else w.model = nearTriangles;
    return w;
}

// The reference scans each unit cell linearly, so one weld of it costs up to the sum over cells
// of (corners in the cell) x (entries in the cell) position tests. A cell's entries are its
// distinct finite vertices, and one more for each corner whose position has a NaN or infinite
// coordinate, which may match nothing and enters the cell anew. Random bits put about two
// thirds of all corners in cell 0 (each coordinate below 1 in size, NaN or huge), and 21,000
// corners in one cell kept the reference busy for 22 s in this build. Above this many tests the
// welds are checked against the weld in one part instead, whose bits the reference checks on
// every smaller input.
constexpr uint64_t kReferenceTests = 10'000'000;

uint64_t referenceTests(const Input& in) {
    std::vector<uint64_t> uses(in.vertices.size());
    for (uint32_t i : in.indices) ++uses[i];
    struct Cell {
        uint64_t corners = 0, entries = 0;
    };
    std::map<int64_t, Cell> cells;
    for (size_t v = 0; v < in.vertices.size(); ++v)
        if (uses[v] != 0) {
            const float* p = in.vertices[v].position;
            Cell& cell = cells[reference::cellKey(p)];
            cell.corners += uses[v];
            const bool finite = std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
            cell.entries += finite ? 1 : uses[v];
        }
    uint64_t tests = 0;
    for (const auto& cell : cells) tests += cell.second.corners * cell.second.entries;
    return tests;
}

void expectSame(const Welds& got, const Welds& want) {
    FUZZ_CHECK(got.near.indices == want.near.indices, "weldVertices: indices differ");
    FUZZ_CHECK(sameBits(got.near.vertices, want.near.vertices), "weldVertices: vertex bits differ");
    FUZZ_CHECK(got.exact.indices == want.exact.indices, "weldVerticesExact: indices differ");
    FUZZ_CHECK(sameBits(got.exact.vertices, want.exact.vertices), "weldVerticesExact: vertex bits differ");
    FUZZ_CHECK(got.modelIsExact == want.modelIsExact, "weldModel chose the other weld");
    FUZZ_CHECK(got.model.indices == want.model.indices, "weldModel: indices differ");
    FUZZ_CHECK(sameBits(got.model.vertices, want.model.vertices), "weldModel: vertex bits differ");
}

// The parts run one after the other on the calling thread, as on a system without threads. In
// this instrumented build the threads share the coverage counters, and a weld in 8 parts on
// helper threads ran a hundred times slower than on one thread (25 s for an input of 512k
// corners). The parts, whose results must give the reference's bits, are the same either way;
// the tests run them on threads.
std::thread noHelper(std::function<void()>) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setThreadStarter(noHelper);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input in = decode(data, size);
    const unsigned parts = size == 0 ? 1 : 1 + ((data[0] >> 1) & 7);
    // The start-up's choice works on whole triangles.
    const std::vector<uint32_t> triangles(in.indices.begin(), in.indices.begin() + in.indices.size() / 3 * 3);
    Welds got;
    {
        const ForcedParts forced(parts);
        got = ours(in, triangles);
    }
    if (referenceTests(in) <= kReferenceTests) {
        expectSame(got, expected(in, triangles));
    } else if (parts > 1) {
        const ForcedParts onePart(1);
        expectSame(got, ours(in, triangles));
    }
    return 0;
}
