// Tests of mesh/stl_mesh.cpp: the model's bounding box (StlMesh::computeBounds).
#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "mesh/stl_mesh.h"

namespace {

StlMesh meshOf(const std::vector<std::array<float, 3>>& positions) {
    StlMesh mesh;
    for (const auto& p : positions) mesh.vertices.push_back(ModelVertex{{p[0], p[1], p[2]}, {0, 0, 1}});
    return mesh;
}

struct BoundsCase {
    const char* name;
    std::vector<std::array<float, 3>> positions;
    ModelBounds expected;
};

class ModelBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(ModelBoundsTest, BoxGrowsFromTheOrigin) {
    const ModelBounds b = meshOf(GetParam().positions).computeBounds();
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(b.halfExtents[a], GetParam().expected.halfExtents[a]) << "axis " << a;
        EXPECT_EQ(b.center[a], GetParam().expected.center[a]) << "axis " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelBoundsTest,
    ::testing::Values(
        BoundsCase{"Empty", {}, {{0, 0, 0}, {0, 0, 0}}},
        BoundsCase{"AllAtOrigin", {{0, 0, 0}, {0, 0, 0}, {-0.0f, 0, 0}}, {{0, 0, 0}, {0, 0, 0}}},
        // The box keeps reaching down to the origin on x and z.
        BoundsCase{"ContainsOrigin", {{10, -1, 5}, {20, 1, 5}}, {{10, 1, 2.5f}, {10, 0, 2.5f}}},
        // NaN never compares less or greater, so it leaves its axis alone.
        BoundsCase{"NaNLeavesItsAxis", {{NAN, 2, 2}, {1, NAN, -2}}, {{0.5f, 1, 2}, {0.5f, 1, 0}}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

TEST(ModelBounds, MinAndMaxAreDerivedFromTheRecordForEveryVertex) {
    // On x, min and max taken from the rounded record after the second vertex differ in the
    // last bits from the true min and max, and so does the result: a plain min/max box gives
    // half extent 4.68742943 and center -0.692262411 here.
    const ModelBounds b =
        meshOf({{-4.78042078f, 0, 0}, {3.99516678f, 0, 0}, {-5.3796916f, 0, 0}}).computeBounds();
    EXPECT_EQ(b.halfExtents[0], 4.68742895f);
    EXPECT_EQ(b.center[0], -0.69226253f);
}

TEST(ModelBounds, VerticesInsideOrOnTheBoxLeaveItBitForBit) {
    const std::vector<std::array<float, 3>> outer = {{0.3f, -1.7f, 2.9f}, {-4.1f, 3.3f, 0.7f}};
    const ModelBounds before = meshOf(outer).computeBounds();
    std::vector<std::array<float, 3>> more = outer;
    for (int a = 0; a < 3; ++a) {  // one vertex on each face of the box, one inside
        std::array<float, 3> onFace = {before.center[0], before.center[1], before.center[2]};
        onFace[a] = before.center[a] - before.halfExtents[a];
        more.push_back(onFace);
        onFace[a] = before.center[a] + before.halfExtents[a];
        more.push_back(onFace);
    }
    more.push_back({before.center[0], before.center[1], before.center[2]});
    const ModelBounds after = meshOf(more).computeBounds();
    EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
}

// The bounds grown one vertex at a time, with nothing skipped.
ModelBounds straightforwardBounds(const StlMesh& mesh) {
    ModelBounds b{};
    for (const ModelVertex& v : mesh.vertices) {
        float low[3], high[3];
        bool changed = false;
        for (int a = 0; a < 3; ++a) {
            low[a] = b.center[a] - b.halfExtents[a];
            high[a] = b.center[a] + b.halfExtents[a];
        }
        for (int a = 0; a < 3; ++a) {
            if (v.position[a] < low[a]) {
                low[a] = v.position[a];
                changed = true;
            } else if (v.position[a] > high[a]) {
                high[a] = v.position[a];
                changed = true;
            }
        }
        if (changed)
            for (int a = 0; a < 3; ++a) {
                b.halfExtents[a] = (high[a] - low[a]) * 0.5f;
                b.center[a] = (high[a] + low[a]) * 0.5f;
            }
    }
    return b;
}

TEST(ModelBounds, LongListsMatchTheStepByStepBoundsBitForBit) {
    // Growth early, late and in the middle of runs of vertices inside the box, NaN among
    // them, lengths that are no multiple of a block. The normals lie inside the box on every
    // axis (the box always holds the origin): only a position can then tell a block of
    // vertices from one inside the box, so a coordinate that the block test leaves out shows
    // as a growth missed.
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> inside(-1.0f, 1.0f);
        std::uniform_int_distribution<int> pick(0, 999);
        StlMesh mesh;
        const size_t count = 5000 + 37 * seed;
        const float side = seed % 2 ? 1.0f : -1.0f;  // growth both ways on x and y
        for (size_t i = 0; i < count; ++i) {
            ModelVertex v{{inside(rng) + 3.1f * side, inside(rng) - 2.7f * side, inside(rng) * 0.01f},
                          {0, 0, 0.002f}};
            const int roll = pick(rng);
            if (roll < 5)  // rare outliers, growing the box a little on one axis
                v.position[roll % 3] *= 1.0f + float(i) * 1e-4f;
            else if (roll == 5) v.position[pick(rng) % 3] = NAN;
            mesh.vertices.push_back(v);
        }
        const ModelBounds want = straightforwardBounds(mesh);
        const ModelBounds got = mesh.computeBounds();
        EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
    }
}

}  // namespace
