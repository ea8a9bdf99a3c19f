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
// must give the reference's bits.
#include "mesh/parallel.h"
#include "mesh/weld.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/mesh/weld_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Input {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
};

Input decode(const uint8_t* data, size_t size) {
    Input in;
    if (size == 0)
        return in;
    const uint8_t flags = data[0];
    ++data;
    --size;
    if (!(flags & 1)) {
        in.vertices.resize(size / sizeof(ModelVertex));
        if (!in.vertices.empty())
            std::memcpy(in.vertices.data(), data, in.vertices.size() * sizeof(ModelVertex));
        for (uint32_t i = 0; i < in.vertices.size(); ++i)
            in.indices.push_back(i);
        return in;
    }
    if (size == 0)
        return in;
    const size_t count = size_t{data[0]} + 1;
    ++data;
    --size;
    in.vertices.resize(count);  // value-initialised: missing bytes stay zero
    const size_t vertexBytes = std::min(size, count * sizeof(ModelVertex));
    std::memcpy(in.vertices.data(), data, vertexBytes);
    for (size_t i = vertexBytes; i < size; ++i)
        in.indices.push_back(data[i] % count);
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
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (std::memcmp(a[k].position, b[k].position, sizeof a[k].position) != 0)
            return false;
        for (int c = 0; c < 3; ++c)
            if (!sameFloat(a[k].normal[c], b[k].normal[c]))
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Input in = decode(data, size);
    const ForcedParts parts(size == 0 ? 1 : 1 + ((data[0] >> 1) & 7));

    std::vector<ModelVertex> vertices, expectedVertices;
    std::vector<uint32_t> indices, expectedIndices;
    weldVertices(in.vertices, in.indices, vertices, indices);
    reference::weldVertices(in.vertices, in.indices, expectedVertices, expectedIndices);
    FUZZ_CHECK(indices == expectedIndices, "weldVertices: indices differ from the reference");
    FUZZ_CHECK(sameBits(vertices, expectedVertices),
               "weldVertices: vertex bits differ from the reference");

    std::vector<ModelVertex> exactVertices, expectedExactVertices;
    std::vector<uint32_t> exactIndices, expectedExactIndices;
    weldVerticesExact(in.vertices, in.indices, exactVertices, exactIndices);
    reference::weldVerticesExact(in.vertices, in.indices, expectedExactVertices,
                                 expectedExactIndices);
    FUZZ_CHECK(exactIndices == expectedExactIndices,
               "weldVerticesExact: indices differ from the reference");
    FUZZ_CHECK(sameBits(exactVertices, expectedExactVertices),
               "weldVerticesExact: vertex bits differ from the reference");

    // The start-up's choice works on whole triangles.
    std::vector<uint32_t> triangles(in.indices.begin(),
                                    in.indices.begin() + in.indices.size() / 3 * 3);
    std::vector<ModelVertex> modelVertices;
    std::vector<uint32_t> modelIndices;
    const bool exact = weldModel(in.vertices, triangles, modelVertices, modelIndices);
    std::vector<ModelVertex> nearVertices, chosenVertices;
    std::vector<uint32_t> nearIndices, chosenIndices;
    if (triangles.size() == in.indices.size()) { // whole triangles already: welded above
        nearVertices = expectedVertices;
        nearIndices = expectedIndices;
    } else {
        reference::weldVertices(in.vertices, triangles, nearVertices, nearIndices);
    }
    FUZZ_CHECK(exact == weldCollapsedModel(in.vertices, triangles, nearIndices),
               "weldModel chose the exact weld against weldCollapsedModel");
    if (exact) {
        reference::weldVerticesExact(in.vertices, triangles, chosenVertices, chosenIndices);
    } else {
        chosenVertices = nearVertices;
        chosenIndices = nearIndices;
    }
    FUZZ_CHECK(modelIndices == chosenIndices, "weldModel: indices differ from the reference");
    FUZZ_CHECK(sameBits(modelVertices, chosenVertices),
               "weldModel: vertex bits differ from the reference");
    return 0;
}
