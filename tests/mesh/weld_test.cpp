// Tests of mesh/weld.cpp: weldVertices, weldVerticesExact and weldModel, on examples and
// against the straightforward welder (weld_reference.h).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "mesh/weld.h"
#include "weld_reference.h"

namespace {

ModelVertex corner(float x, float y, float z, float nx = 0, float ny = 1, float nz = 0) {
    return ModelVertex{{x, y, z}, {nx, ny, nz}};
}

struct Welded {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
};

Welded weld(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& indices) {
    Welded w;
    weldVertices(vertices, indices, w.vertices, w.indices);
    return w;
}

Welded weld(const std::vector<ModelVertex>& vertices) { return weld(vertices, identity(vertices.size())); }

// Small models and the index lists their weld gives.
struct IndexCase {
    const char* name;
    std::vector<ModelVertex> corners;
    std::vector<uint32_t> weldedIndices;
};

class WeldExamples : public ::testing::TestWithParam<IndexCase> {};

TEST_P(WeldExamples, GivesTheExpectedIndices) {
    const Welded w = weld(GetParam().corners);
    EXPECT_EQ(w.indices, GetParam().weldedIndices);
    // Welded vertices keep their creating corner's exact position.
    for (size_t i = 0; i < w.indices.size(); ++i) {
        const uint32_t k = w.indices[i];
        ASSERT_LT(k, w.vertices.size());
        if (i == 0 || k > *std::max_element(w.indices.begin(), w.indices.begin() + i)) {
            EXPECT_EQ(0, std::memcmp(w.vertices[k].position, GetParam().corners[i].position, 12));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeldExamples,
    ::testing::Values(
        IndexCase{"Empty", {}, {}},
        IndexCase{"SquareOfTwoTriangles",
                  {corner(0.1f, 0.1f, 0.1f), corner(0.1f, 0.1f, 0.3f), corner(0.3f, 0.1f, 0.1f),
                   corner(0.3f, 0.1f, 0.1f), corner(0.1f, 0.1f, 0.3f), corner(0.3f, 0.1f, 0.3f)},
                  {0, 1, 2, 2, 1, 3}},
        // 0.002 apart but on both sides of x = 1: different cells.
        IndexCase{"AcrossCellBoundary", {corner(0.999f, 5, 5), corner(1.001f, 5, 5)}, {0, 1}},
        IndexCase{"AcrossCellBoundaryInY", {corner(5, 1.999f, 5), corner(5, 2.001f, 5)}, {0, 1}},
        // Cell 0 spans -1 .. 1.
        IndexCase{"AcrossZeroSameCell", {corner(-0.001f, 5, 5), corner(0.001f, 5, 5)}, {0, 0}},
        IndexCase{"NegativeCellBoundary", {corner(-1.001f, 5, 5), corner(-0.999f, 5, 5)}, {0, 1}},
        // 2 and 65538 alias into one cell and are far apart.
        IndexCase{"AliasedCell", {corner(2, 0, 0), corner(65538, 0, 0), corner(2.001f, 0, 0)}, {0, 1, 0}},
        // Not transitive: the third is measured against the first only.
        IndexCase{
            "LineOfThree", {corner(10.0f, 3, 3), corner(10.002f, 3, 3), corner(10.004f, 3, 3)}, {0, 0, 1}},
        // Within reach of both; the first-created wins over the nearer one.
        IndexCase{"FirstCreatedWins",
                  {corner(0.5f, 0.5f, 0.5f), corner(0.5045f, 0.5f, 0.5f), corner(0.5024f, 0.5f, 0.5f)},
                  {0, 1, 0}},
        // -0 and 0 are one position.
        IndexCase{"NegativeZero", {corner(0, -0.0f, 0), corner(-0.0f, 0, -0.0f)}, {0, 0}},
        // NaN fails every distance test, also against itself.
        IndexCase{"NaNNeverMerges", {corner(NAN, 0, 0), corner(NAN, 0, 0), corner(0, 0, 0)}, {0, 1, 2}},
        // inf - inf is NaN: an infinite corner is not within reach of its own copy.
        IndexCase{"InfinityNeverMerges",
                  {corner(INFINITY, 0, 0), corner(INFINITY, 0, 0), corner(0, -INFINITY, 0)},
                  {0, 1, 2}},
        // Differences of huge coordinates overflow to infinity: no merge, no trap.
        IndexCase{"HugeCoordinates",
                  {corner(3e38f, 0, 0), corner(-3e38f, 0, 0), corner(3e38f, 0, 0), corner(3e9f, 1, 0),
                   corner(3e9f, 1, 0)},
                  {0, 1, 0, 2, 2}},
        // A merged triangle keeps its three equal indices.
        IndexCase{
            "CollapsedTriangle", {corner(4, 4, 4), corner(4.001f, 4, 4), corner(4, 4.001f, 4)}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return info.param.name; });

TEST(WeldVertices, SquareNormalsStayUp) {
    const Welded w = weld({corner(0.1f, 0.1f, 0.1f), corner(0.1f, 0.1f, 0.3f), corner(0.3f, 0.1f, 0.1f),
                           corner(0.3f, 0.1f, 0.1f), corner(0.1f, 0.1f, 0.3f), corner(0.3f, 0.1f, 0.3f)});
    ASSERT_EQ(w.vertices.size(), 4u);
    for (const ModelVertex& v : w.vertices) {
        EXPECT_EQ(v.normal[0], 0.0f);
        EXPECT_EQ(v.normal[1], 1.0f);
        EXPECT_EQ(v.normal[2], 0.0f);
    }
}

struct NormalCase {
    const char* name;
    std::vector<ModelVertex> corners;
    std::vector<uint32_t> indices;
    float normal[3];  // of welded vertex 0
};

class WeldNormals : public ::testing::TestWithParam<NormalCase> {};

TEST_P(WeldNormals, AveragesEveryAppearance) {
    const Welded w = weld(GetParam().corners, GetParam().indices);
    ASSERT_FALSE(w.vertices.empty());
    for (int a = 0; a < 3; ++a) {
        const float got = w.vertices[0].normal[a], want = GetParam().normal[a];
        if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << "axis " << a;
        else EXPECT_EQ(got, want) << "axis " << a;
    }
}

const float kTwoThirds =
    (2.0f / 3.0f) / std::sqrt((2.0f / 3.0f) * (2.0f / 3.0f) + (1.0f / 3.0f) * (1.0f / 3.0f));
const float kOneThird =
    (1.0f / 3.0f) / std::sqrt((2.0f / 3.0f) * (2.0f / 3.0f) + (1.0f / 3.0f) * (1.0f / 3.0f));

INSTANTIATE_TEST_SUITE_P(
    Cases, WeldNormals,
    ::testing::Values(
        NormalCase{
            "OppositeCancel", {corner(1, 1, 1, 0, 1, 0), corner(1, 1, 1, 0, -1, 0)}, {0, 1}, {0, 0, 0}},
        NormalCase{"ZeroNormalCountsButKeepsDirection",
                   {corner(1, 1, 1, 0, 0, 0), corner(1, 1, 1, 0, 0, 1)},
                   {0, 1},
                   {0, 0, 1}},
        NormalCase{"AllZero", {corner(1, 1, 1, 0, 0, 0), corner(1, 1, 1, 0, 0, 0)}, {0, 1}, {0, 0, 0}},
        // The repeated index merges with itself and counts twice: (2, 1, 0) / 3.
        NormalCase{"RepeatedIndexCountsTwice",
                   {corner(1, 1, 1, 1, 0, 0), corner(1.001f, 1, 1, 0, 1, 0)},
                   {0, 1, 0},
                   {kTwoThirds, kOneThird, 0}},
        NormalCase{"NaNNormalSpreads",
                   {corner(1, 1, 1, 0, 1, 0), corner(1, 1, 1, NAN, 0, 0)},
                   {0, 1},
                   {NAN, NAN, NAN}}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

TEST(WeldVertices, RepeatedIndexNamesOneWeldedVertex) {
    const Welded w = weld({corner(7, 7, 7), corner(8, 8, 8)}, {1, 0, 1, 1});
    EXPECT_EQ(w.indices, (std::vector<uint32_t>{0, 1, 0, 0}));
    ASSERT_EQ(w.vertices.size(), 2u);
    EXPECT_EQ(w.vertices[0].position[0], 8.0f);
}

TEST(WeldVertices, UnreferencedVerticesDoNotAppear) {
    const Welded w = weld({corner(1, 2, 3), corner(4, 5, 6), corner(7, 8, 9)}, {2, 2, 2});
    ASSERT_EQ(w.vertices.size(), 1u);
    EXPECT_EQ(w.vertices[0].position[0], 7.0f);
    const Welded none = weld({corner(1, 2, 3)}, {});
    EXPECT_TRUE(none.vertices.empty());
    EXPECT_TRUE(none.indices.empty());
}

#ifndef NDEBUG
// Builds with assertions stop a call that breaks the header's preconditions.
TEST(WeldVerticesDeathTest, PreconditionsAreAsserted) {
    const std::vector<ModelVertex> two = {corner(1, 2, 3), corner(4, 5, 6)};
    using Weld = void (*)(const std::vector<ModelVertex>&, const std::vector<uint32_t>&,
                          std::vector<ModelVertex>&, std::vector<uint32_t>&);
    for (Weld weldFunction : {Weld(weldVertices), Weld(weldVerticesExact)}) {
        std::vector<ModelVertex> vertices;
        std::vector<uint32_t> indices;
        EXPECT_DEATH(weldFunction(two, {0, 2, 1}, vertices, indices), "name an input vertex");
        indices.push_back(0);
        EXPECT_DEATH(weldFunction(two, {0, 1, 1}, vertices, indices), "must be empty");
    }
}
#endif

// ---- Equivalence with the straightforward procedure on varied inputs ----------------------

struct RandomCase {
    const char* name;
    uint32_t seed;
};

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    // A normal: mostly unit-ish random, sometimes zero, with signed zeros, rarely NaN.
    void normal(float* n) {
        const int kind = pick(20);
        if (kind == 0) {
            n[0] = n[1] = n[2] = 0.0f;
        } else if (kind == 1) {
            n[0] = -0.0f;
            n[1] = 1.0f;
            n[2] = -0.0f;
        } else if (kind == 2 && chance(0.2)) {
            n[0] = NAN;
            n[1] = 0.0f;
            n[2] = 1.0f;
        } else {
            for (int a = 0; a < 3; ++a) n[a] = uniform(-1, 1);
        }
    }

private:
    std::mt19937 rng_;
};

// Builds a corner list of one flavour and an index list that repeats and reorders corners.
void makeInput(const std::string& flavour, uint32_t seed, std::vector<ModelVertex>& vertices,
               std::vector<uint32_t>& indices) {
    Generator g(seed);
    const int count = 2500;
    const float r = std::sqrt(1e-5f);
    for (int i = 0; i < count; ++i) {
        ModelVertex v{};
        float* p = v.position;
        if (flavour == "DenseCluster") {
            // Hundreds of welded vertices in one cell, many within reach of several entries.
            for (int a = 0; a < 3; ++a) p[a] = 0.25f + g.uniform(0, 0.03f);
        } else if (flavour == "CellBoundaries") {
            // Around whole numbers, zero included, on both sides, and in the wide cell 0.
            for (int a = 0; a < 3; ++a) p[a] = float(g.pick(5) - 2) + g.uniform(-0.004f, 0.004f);
        } else if (flavour == "NearMergeDistance") {
            // Pairs about sqrt(1e-5) apart along random directions, the limit straddled.
            if (i > 0 && g.chance(0.7)) {
                const float* q = vertices[g.pick(i)].position;
                float d[3] = {g.uniform(-1, 1), g.uniform(-1, 1), g.uniform(-1, 1)};
                const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + 1e-6f;
                const float dist = r * g.uniform(0.999f, 1.001f);
                for (int a = 0; a < 3; ++a) p[a] = q[a] + d[a] / len * dist;
                if (g.chance(0.3)) {  // along one axis only: the distance is one difference
                    std::memcpy(p, q, 12);
                    p[g.pick(3)] += g.chance(0.5) ? r : -r;
                }
            } else {
                for (int a = 0; a < 3; ++a) p[a] = g.uniform(-3, 3);
            }
        } else if (flavour == "Duplicates") {
            // Few distinct positions, repeated with flipped zero signs.
            if (i > 10 && g.chance(0.8)) {
                std::memcpy(p, vertices[g.pick(i)].position, 12);
                for (int a = 0; a < 3; ++a)
                    if (p[a] == 0.0f && g.chance(0.5)) p[a] = -p[a];
            } else {
                for (int a = 0; a < 3; ++a) p[a] = g.chance(0.3) ? 0.0f : float(g.pick(40)) * 0.001f - 0.02f;
            }
        } else if (flavour == "SmallAcrossCellEdges") {
            // A model a few hundredths across around (1, -1, 0): a box small enough for the
            // dense fine grid, straddling whole numbers, the wide cell 0 and negative cells,
            // with pairs about the merging distance apart.
            const float centre[3] = {1.0f, -1.0f, 0.0f};
            if (i > 0 && g.chance(0.5)) {
                std::memcpy(p, vertices[g.pick(i)].position, 12);
                p[g.pick(3)] += r * g.uniform(0.98f, 1.02f) * (g.chance(0.5) ? 1.0f : -1.0f);
            } else {
                for (int a = 0; a < 3; ++a) p[a] = centre[a] + g.uniform(-0.02f, 0.02f);
            }
        } else if (flavour == "SmallFarOut") {
            // A small box far from the origin, where neighbouring floats are 1/2048 apart.
            for (int a = 0; a < 3; ++a) p[a] = (a == 1 ? -4096.0f : 4096.0f) + g.uniform(-0.03f, 0.03f);
        } else if (flavour == "Negative") {
            for (int a = 0; a < 3; ++a)
                p[a] = -g.uniform(0, 4) - (g.chance(0.2) ? g.uniform(0, 0.01f) : 0.0f);
        } else if (flavour == "Huge") {
            // Where a float's spacing is near or above the merging distance, across the
            // 32-bit range, aliased cells and overflowing differences.
            const float bases[] = {32767.998f,    32768.0f,       65536.0f, 65538.0f, 2.0f,     2147483520.0f,
                                   2147483648.0f, -2147483904.0f, 1e20f,    3.4e38f,  -3.4e38f, 1e-40f};
            for (int a = 0; a < 3; ++a) {
                float b = bases[g.pick(12)];
                const int steps = g.pick(5) - 2;  // neighbouring floats
                for (int s = 0; s < std::abs(steps); ++s)
                    b = std::nextafter(b, steps > 0 ? INFINITY : -INFINITY);
                p[a] = b;
            }
        } else if (flavour == "NonFinite") {
            for (int a = 0; a < 3; ++a) p[a] = g.uniform(0, 0.02f);
            if (g.chance(0.3)) {
                const float specials[] = {NAN, INFINITY, -INFINITY};
                p[g.pick(3)] = specials[g.pick(3)];
            }
        } else {  // "Mixed"
            for (int a = 0; a < 3; ++a) p[a] = g.uniform(-1.5f, 1.5f) * (g.chance(0.1) ? 1000.0f : 0.01f);
        }
        g.normal(v.normal);
        vertices.push_back(v);
    }
    // Every corner once in a shuffled order, plus repeats.
    indices = identity(vertices.size());
    std::shuffle(indices.begin(), indices.end(), std::mt19937(seed + 1));
    for (int i = 0; i < count / 2; ++i)
        indices.insert(indices.begin() + g.pick(static_cast<int>(indices.size())),
                       static_cast<uint32_t>(g.pick(count)));
}

void expectSameBits(const Welded& got, const Welded& want) {
    ASSERT_EQ(got.indices, want.indices);
    ASSERT_EQ(got.vertices.size(), want.vertices.size());
    for (size_t k = 0; k < got.vertices.size(); ++k)
        ASSERT_EQ(0, std::memcmp(&got.vertices[k], &want.vertices[k], sizeof(ModelVertex)))
            << "welded vertex " << k;
}

class WeldEquivalence : public ::testing::TestWithParam<std::tuple<const char*, uint32_t>> {};

TEST_P(WeldEquivalence, MatchesTheStraightforwardProcedureBitForBit) {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    makeInput(std::get<0>(GetParam()), std::get<1>(GetParam()), vertices, indices);

    Welded want;
    reference::weldVertices(vertices, indices, want.vertices, want.indices);
    expectSameBits(weld(vertices, indices), want);
}

TEST_P(WeldEquivalence, ExactVariantMatchesTheStraightforwardProcedureBitForBit) {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    makeInput(std::get<0>(GetParam()), std::get<1>(GetParam()), vertices, indices);

    Welded want, got;
    reference::weldVerticesExact(vertices, indices, want.vertices, want.indices);
    weldVerticesExact(vertices, indices, got.vertices, got.indices);
    expectSameBits(got, want);
}

TEST_P(WeldEquivalence, StartUpWeldMatchesTheStraightforwardProcedureBitForBit) {
    std::vector<ModelVertex> vertices;
    std::vector<uint32_t> indices;
    makeInput(std::get<0>(GetParam()), std::get<1>(GetParam()), vertices, indices);

    Welded want, got;
    const bool collapsed = reference::weldModel(vertices, indices, want.vertices, want.indices);
    EXPECT_EQ(weldModel(vertices, indices, got.vertices, got.indices), collapsed);
    expectSameBits(got, want);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WeldEquivalence,
                         ::testing::Combine(::testing::Values("DenseCluster", "SmallAcrossCellEdges",
                                                              "SmallFarOut", "CellBoundaries",
                                                              "NearMergeDistance", "Duplicates", "Negative",
                                                              "Huge", "NonFinite", "Mixed"),
                                            ::testing::Values(1u, 2u, 3u)),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, uint32_t>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(WeldEquivalence, LargeDenseInputGrowsTheLookupTables) {
    // Enough corners to outgrow the initial tables several times over, crowded into few cells.
    Generator g(99);
    std::vector<ModelVertex> vertices(60000);
    for (ModelVertex& v : vertices) {
        for (int a = 0; a < 3; ++a) v.position[a] = g.uniform(-0.9f, 1.2f);
        if (g.chance(0.5)) v.position[g.pick(3)] = float(g.pick(3)) + g.uniform(-0.002f, 0.002f);
        g.normal(v.normal);
    }
    std::vector<uint32_t> indices(120000);
    for (uint32_t& i : indices) i = static_cast<uint32_t>(g.pick(static_cast<int>(vertices.size())));

    Welded want;
    reference::weldVertices(vertices, indices, want.vertices, want.indices);
    expectSameBits(weld(vertices, indices), want);
}

// ---- Exact variant and the collapse check ------------------------------------------------

TEST(WeldVerticesExact, MergesOnlyEqualPositions) {
    Welded w;
    weldVerticesExact(std::vector<ModelVertex>{corner(10.0f, 3, 3, 1, 0, 0), corner(10.002f, 3, 3),
                                               corner(10.0f, 3, 3, 0, 1, 0), corner(-0.0f, 0, 0),
                                               corner(0, 0, 0), corner(INFINITY, 0, 0),
                                               corner(INFINITY, 0, 0), corner(NAN, 0, 0), corner(NAN, 0, 0)},
                      identity(9), w.vertices, w.indices);
    EXPECT_EQ(w.indices, (std::vector<uint32_t>{0, 1, 0, 2, 2, 3, 3, 4, 5}));
    ASSERT_EQ(w.vertices.size(), 6u);
    EXPECT_EQ(w.vertices[0].normal[0], w.vertices[0].normal[1]);  // (1,0,0) + (0,1,0)
    EXPECT_GT(w.vertices[0].normal[0], 0.7f);
}

// A flat grid of n x n quads with spacing h, corners shared exactly as a mesher writes them.
std::vector<ModelVertex> gridSoup(int n, float h, float origin) {
    std::vector<ModelVertex> soup;
    auto at = [&](int i, int j) {
        return corner(origin + h * float(i), origin + h * float(j), origin, 0, 0, 1);
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            for (const ModelVertex& v : {at(i, j), at(i + 1, j), at(i + 1, j + 1)}) soup.push_back(v);
            for (const ModelVertex& v : {at(i, j), at(i + 1, j + 1), at(i, j + 1)}) soup.push_back(v);
        }
    return soup;
}

TEST(WeldCollapsedModel, TinyModelCollapsesAndExactWeldKeepsIt) {
    // Corners 0.001 apart: the merging distance swallows most triangles.
    const std::vector<ModelVertex> soup = gridSoup(40, 0.001f, 0.3f);
    const std::vector<uint32_t> indices = identity(soup.size());
    const Welded w = weld(soup, indices);
    EXPECT_TRUE(weldCollapsedModel(soup, indices, w.indices));

    Welded exact;
    weldVerticesExact(soup, indices, exact.vertices, exact.indices);
    EXPECT_EQ(exact.vertices.size(), 41u * 41u);
    EXPECT_FALSE(weldCollapsedModel(soup, indices, exact.indices));
}

TEST(WeldCollapsedModel, ModelAtDesignScaleIsUnchanged) {
    const std::vector<ModelVertex> soup = gridSoup(40, 0.1f, 0.3f);
    const std::vector<uint32_t> indices = identity(soup.size());
    const Welded w = weld(soup, indices);
    EXPECT_FALSE(weldCollapsedModel(soup, indices, w.indices));
    EXPECT_EQ(w.vertices.size(), 41u * 41u);
}

// The start-up's weld: the exact weld replaces the distance weld only on a crushed model.
TEST(WeldModel, TakesTheExactWeldOnlyWhenTheModelCollapsed) {
    struct Case {
        float spacing;
        bool collapses;
    };
    for (const Case c : {Case{0.001f, true}, Case{0.1f, false}}) {
        SCOPED_TRACE(c.spacing);
        const std::vector<ModelVertex> soup = gridSoup(40, c.spacing, 0.3f);
        const std::vector<uint32_t> indices = identity(soup.size());
        Welded want;
        if (c.collapses) weldVerticesExact(soup, indices, want.vertices, want.indices);
        else weldVertices(soup, indices, want.vertices, want.indices);
        Welded got;
        EXPECT_EQ(weldModel(soup, indices, got.vertices, got.indices), c.collapses);
        expectSameBits(got, want);
    }
}

// The start-up's weld decides on the whole model, wherever its crushed triangles lie: 3267
// triangles at design scale (a grid and a row of separate ones) with crushed ones before or
// after them, exactly 1 % of the triangles with distinct corners (33 of 3300) and just above.
TEST(WeldModel, DecidesAtTheThresholdWhereverTheCrushedTrianglesLie) {
    struct Case {
        int crushed;
        bool first;
        bool infiniteLast;  // a last triangle with an infinite corner, which welds apart
    };
    for (const Case c : {Case{33, false, false}, Case{34, false, false}, Case{33, true, false},
                         Case{34, true, false}, Case{34, true, true}, Case{33, false, true}}) {
        SCOPED_TRACE(std::to_string(c.crushed) + (c.first ? " first" : " last") +
                     (c.infiniteLast ? ", infinity last" : ""));
        std::vector<ModelVertex> soup = gridSoup(40, 0.1f, 0.3f);
        for (int t = 0; t < 67; ++t)
            for (const ModelVertex& v :
                 {corner(50.0f + t, 0, 0), corner(50.0f + t, 1, 0), corner(50.0f + t, 0, 1)})
                soup.push_back(v);
        std::vector<ModelVertex> crushed;
        for (int t = 0; t < c.crushed; ++t) {
            const float x = 20.0f + 0.01f * float(t);
            for (const ModelVertex& v :
                 {corner(x, 20, 20), corner(x + 0.001f, 20, 20), corner(x, 20.001f, 20)})
                crushed.push_back(v);
        }
        soup.insert(c.first ? soup.begin() : soup.end(), crushed.begin(), crushed.end());
        if (c.infiniteLast)
            for (const ModelVertex& v : {corner(INFINITY, 0, 9), corner(INFINITY, 0, 9), corner(0, 1, 9)})
                soup.push_back(v);
        const std::vector<uint32_t> indices = identity(soup.size());
        Welded want, got;
        const bool collapsed = reference::weldModel(soup, indices, want.vertices, want.indices);
        EXPECT_EQ(collapsed, c.crushed == 34);
        EXPECT_EQ(weldModel(soup, indices, got.vertices, got.indices), collapsed);
        expectSameBits(got, want);
    }
}

TEST(WeldCollapsedModel, ThresholdIsMoreThanOnePercentOfDistinctTriangles) {
    // 100 triangles with distinct corners and 50 degenerate ones (repeated corner), which do
    // not count even though their welded indices repeat.
    std::vector<ModelVertex> soup;
    for (int t = 0; t < 100; ++t)
        for (int c = 0; c < 3; ++c) soup.push_back(corner(float(t), float(c), 0));
    for (int t = 0; t < 50; ++t)
        for (int c = 0; c < 3; ++c) soup.push_back(corner(float(t), c == 2 ? 1.0f : 0.0f, 5));
    const std::vector<uint32_t> indices = identity(soup.size());
    std::vector<uint32_t> welded = identity(soup.size());
    for (size_t t = 100; t < 150; ++t) welded[3 * t + 1] = welded[3 * t];
    welded[1] = welded[0];  // 1 of 100: not more than 1 %
    EXPECT_FALSE(weldCollapsedModel(soup, indices, welded));
    welded[5] = welded[3];  // 2 of 100
    EXPECT_TRUE(weldCollapsedModel(soup, indices, welded));
    EXPECT_FALSE(weldCollapsedModel(std::vector<ModelVertex>(), std::vector<uint32_t>(), {}));
}

}  // namespace
