// Tests of render/glow_reach.cpp.
// The solid the glow's rectangles are taken from: it must hold every vertex
// of the model, hug it along the directions of its slabs, and give way to the whole target when
// a vertex is not finite. No device: the hull and the rectangles are plain arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/glow_reach.h"
#include "render/swap_chain_desc.h"

namespace {

std::vector<ModelVertex> pointsOf(const std::vector<std::array<float, 3>>& positions) {
    std::vector<ModelVertex> vertices;
    for (const auto& p : positions) vertices.push_back({{p[0], p[1], p[2]}, {0.0f, 0.0f, 1.0f}});
    return vertices;
}

// A cloud of points in a box of half size `half` about `centre`.
std::vector<ModelVertex> cloud(std::array<float, 3> centre, float half, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<std::array<float, 3>> positions;
    for (int i = 0; i < count; ++i) {
        positions.push_back({centre[0] + half * unit(random), centre[1] + half * unit(random),
                             centre[2] + half * unit(random)});
    }
    return pointsOf(positions);
}

// Points on a sphere: a round model, which the slabs can only approach.
std::vector<ModelVertex> sphere(std::array<float, 3> centre, float radius) {
    std::vector<std::array<float, 3>> positions;
    for (int i = 0; i <= 40; ++i) {
        const double theta = 3.14159265358979 * i / 40;
        for (int j = 0; j < 80; ++j) {
            const double phi = 2 * 3.14159265358979 * j / 80;
            positions.push_back({centre[0] + float(radius * std::sin(theta) * std::cos(phi)),
                                 centre[1] + float(radius * std::sin(theta) * std::sin(phi)),
                                 centre[2] + float(radius * std::cos(theta))});
        }
    }
    return pointsOf(positions);
}

// A flat square turned in its plane, a segment, and a single point: solids without volume.
std::vector<ModelVertex> flatSquare() {
    return pointsOf({{1.0f, 2.0f, -3.0f}, {1.5f, 2.5f, -3.0f}, {1.0f, 3.0f, -3.0f}, {0.5f, 2.5f, -3.0f}});
}
std::vector<ModelVertex> segment() { return pointsOf({{-7.0f, 1.0f, 2.0f}, {5.0f, -3.0f, 2.5f}}); }
std::vector<ModelVertex> onePoint() { return pointsOf({{0.31f, -0.27f, 0.12f}}); }

struct HullCase {
    const char* name;
    std::vector<ModelVertex> (*vertices)();
};

void PrintTo(const HullCase& c, std::ostream* out) { *out << c.name; }

const HullCase kHullCases[] = {
    {"CloudFarFromTheOrigin",
     [] {
         return cloud({500.0f, -300.0f, 200.0f}, 3.0f, 5000, 1);
     }},
    {"CloudAroundTheOrigin",
     [] {
         return cloud({0.0f, 0.0f, 0.0f}, 1.0f, 1001, 2);
     }},
    {"SmallSphere",
     [] {
         return sphere({0.31f, -0.27f, 0.12f}, 0.08f);
     }},
    {"FlatSquare", flatSquare},
    {"Segment", segment},
    {"OnePoint", onePoint},
};

// The thirteen directions of the slabs.
const double kSlabDirections[13][3] = {
    {1, 0, 0}, {0, 1, 0},  {0, 0, 1}, {1, 1, 0},  {1, -1, 0}, {1, 0, 1},  {1, 0, -1},
    {0, 1, 1}, {0, 1, -1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1},
};

double dot(const double* d, const float* p) { return d[0] * p[0] + d[1] * p[1] + d[2] * p[2]; }
double dot(const double* d, const std::array<double, 3>& p) {
    return d[0] * p[0] + d[1] * p[1] + d[2] * p[2];
}

// How far the points reach along d, and the corners.
double reachOfVertices(const std::vector<ModelVertex>& vertices, const double* d) {
    double most = -std::numeric_limits<double>::infinity();
    for (const ModelVertex& v : vertices) most = std::max(most, dot(d, v.position));
    return most;
}
double reachOfCorners(const ModelHull& hull, const double* d) {
    double most = -std::numeric_limits<double>::infinity();
    for (const auto& c : hull.corners) most = std::max(most, dot(d, c));
    return most;
}

double largestCoordinate(const std::vector<ModelVertex>& vertices) {
    double largest = 0.0;
    for (const ModelVertex& v : vertices) {
        for (float c : v.position) largest = std::max(largest, double(std::fabs(c)));
    }
    return largest;
}

class HullTest : public ::testing::TestWithParam<HullCase> {};

// The corners' solid holds every vertex: along every direction it reaches at least as far as the
// vertices do (two convex solids, one holds the other exactly when this is so for every
// direction). Along the slabs' own directions it reaches no farther than their slack.
TEST_P(HullTest, HoldsEveryVertexAndHugsTheSlabs) {
    const std::vector<ModelVertex> vertices = GetParam().vertices();
    const ModelHull hull = modelHull(vertices, true);
    ASSERT_TRUE(hull.hasModel);
    ASSERT_TRUE(hull.bounded);
    ASSERT_FALSE(hull.corners.empty());
    const double scale = largestCoordinate(vertices);

    std::mt19937 random(7);
    std::normal_distribution<double> normal;
    int short_ = 0;
    for (int i = 0; i < 2000; ++i) {
        double d[3] = {normal(random), normal(random), normal(random)};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& c : d) c /= length;
        if (reachOfCorners(hull, d) < reachOfVertices(vertices, d) - 1e-12 * scale) ++short_;
    }
    EXPECT_EQ(short_, 0) << "directions along which a vertex lies outside the hull";

    for (const auto& direction : kSlabDirections) {
        for (double sign : {1.0, -1.0}) {
            const double d[3] = {sign * direction[0], sign * direction[1], sign * direction[2]};
            // The slabs' slack, and the float rounding of the sums they were taken from.
            const double slack = (1e-5 + 4 * FLT_EPSILON) * 3 * scale;
            EXPECT_LE(reachOfCorners(hull, d), reachOfVertices(vertices, d) + slack)
                << "along (" << d[0] << ", " << d[1] << ", " << d[2] << ")";
            EXPECT_GE(reachOfCorners(hull, d), reachOfVertices(vertices, d));
        }
    }
}

// Seen through a perspective camera the rectangles hold every vertex's pixel with the blur's
// reach (20 texels) around it, and stop within a few pixels of the outermost ones across.
TEST_P(HullTest, RectanglesHoldEveryVertexWithTheBlursReach) {
    const std::vector<ModelVertex> vertices = GetParam().vertices();
    const ModelHull hull = modelHull(vertices, true);
    // A camera looking at the vertices' mean from a distance that frames them.
    double mean[3] = {0, 0, 0};
    for (const ModelVertex& v : vertices) {
        for (int a = 0; a < 3; ++a) mean[a] += v.position[a] / vertices.size();
    }
    double radius = 1e-3;
    for (const ModelVertex& v : vertices) {
        double d2 = 0;
        for (int a = 0; a < 3; ++a) d2 += (v.position[a] - mean[a]) * (v.position[a] - mean[a]);
        radius = std::max(radius, std::sqrt(d2));
    }
    for (float yaw : {0.0f, 0.8f, 2.4f}) {
        D3DXMATRIX translation, pitch, turn, rotation, view, projection, world, worldView, wvp;
        D3DXMatrixTranslation(&translation, float(-mean[0]), float(-mean[1]), float(-mean[2]));
        D3DXMatrixRotationX(&pitch, 0.4f);
        D3DXMatrixRotationY(&turn, yaw);
        D3DXMatrixMultiply(&rotation, &turn, &pitch);
        D3DXMatrixMultiply(&world, &translation, &rotation);
        D3DXVECTOR3 eye(0.0f, 0.0f, float(-6.0 * radius)), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, 0.5235988f, 1.0f, float(0.1 * radius), float(12.0 * radius));
        D3DXMatrixMultiply(&worldView, &world, &view);
        D3DXMatrixMultiply(&wvp, &worldView, &projection);

        const GlowReach reach = glowReach(hull, wvp, 40);
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        for (const ModelVertex& v : vertices) {
            double clip[4];
            for (int c = 0; c < 4; ++c) {
                clip[c] = v.position[0] * wvp.m[0][c] + v.position[1] * wvp.m[1][c] +
                          v.position[2] * wvp.m[2][c] + wvp.m[3][c];
            }
            left = std::min(left, (clip[0] / clip[3] + 1.0) * 400.0);
            right = std::max(right, (clip[0] / clip[3] + 1.0) * 400.0);
            top = std::min(top, (1.0 - clip[1] / clip[3]) * 400.0);
            bottom = std::max(bottom, (1.0 - clip[1] / clip[3]) * 400.0);
        }
        ASSERT_GT(left, 25.0) << "the camera should keep the model and its reach inside the target";
        ASSERT_LT(right, 775.0);
        ASSERT_GT(top, 25.0);
        ASSERT_LT(bottom, 775.0);
        // The blur's 20 texels, the composite's one and two pixels of margin for the hull and
        // two for the pass (for the float rounding of the device and of its rasterizer).
        EXPECT_LE(reach.around.left, left - 25.0);
        EXPECT_GE(reach.around.right, right + 25.0);
        EXPECT_LE(reach.around.top, top - 25.0);
        EXPECT_GE(reach.around.bottom, bottom + 25.0);
        EXPECT_LE(reach.across.left, left - 24.0);
        EXPECT_GE(reach.across.right, right + 24.0);
        EXPECT_LE(reach.across.top, top - 2.0);
        EXPECT_GE(reach.across.bottom, bottom + 2.0);
        // Tight: the slabs' corners may stand past a round or slanted model by a part of its
        // size (a third at most here), but the rectangles do not reach much farther than that.
        const double size = std::max(right - left, bottom - top);
        EXPECT_GE(reach.across.top, top - 5.0 - size / 3);
        EXPECT_LE(reach.across.bottom, bottom + 5.0 + size / 3);
        EXPECT_GE(reach.around.left, left - 26.0 - size / 3);
        EXPECT_LE(reach.around.right, right + 26.0 + size / 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Models, HullTest, ::testing::ValuesIn(kHullCases),
                         [](const ::testing::TestParamInfo<HullCase>& info) {
                             return std::string(info.param.name);
                         });

// A vertex that is not finite leaves the hull unbounded and the glow the whole target; without
// triangles there is nothing to reach.
TEST(HullLimits, NotFiniteVertexGivesTheWholeTargetAndNoTrianglesNothing) {
    D3DXMATRIX identity;
    D3DXMatrixTranslation(&identity, 0.0f, 0.0f, 0.0f);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    const D3D10_RECT whole = wholeTarget();
    for (float bad : {kNaN, kInfinity, -kInfinity}) {
        for (int axis = 0; axis < 3; ++axis) {
            std::vector<ModelVertex> vertices = cloud({0.0f, 0.0f, 0.5f}, 0.1f, 999, 3);
            vertices[500].position[axis] = bad;
            const ModelHull hull = modelHull(vertices, true);
            EXPECT_TRUE(hull.hasModel);
            EXPECT_FALSE(hull.bounded) << bad << " on axis " << axis;
            const GlowReach reach = glowReach(hull, identity, 40);
            EXPECT_EQ(reach.around.right - reach.around.left, whole.right);
            EXPECT_EQ(reach.around.bottom - reach.around.top, whole.bottom);
            EXPECT_EQ(reach.across.right - reach.across.left, whole.right);
            EXPECT_EQ(reach.across.bottom - reach.across.top, whole.bottom);
        }
    }
    // The same cloud whole and finite is bounded and, straight in front of the eye, kept small.
    const ModelHull finite = modelHull(cloud({0.0f, 0.0f, 0.5f}, 0.1f, 999, 3), true);
    EXPECT_TRUE(finite.bounded);
    const GlowReach small = glowReach(finite, identity, 40);
    EXPECT_LT(small.around.right - small.around.left, 800 / 2);

    const ModelHull none = modelHull(cloud({0.0f, 0.0f, 0.5f}, 0.1f, 10, 4), false);
    EXPECT_FALSE(none.hasModel);
    const GlowReach nothing = glowReach(none, identity, 40);
    EXPECT_EQ(nothing.around.right - nothing.around.left, 0);
    EXPECT_EQ(nothing.across.right - nothing.across.left, 0);
}

}  // namespace
