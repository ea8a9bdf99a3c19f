#include "render/glow_reach.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "render/swap_chain_desc.h"

namespace {

// Pixels added on every side for the difference between this projection (in double) and the
// device's (in float), and for the rasterizer's rounding.
constexpr double kMarginPixels = 2.0;
// Each slab of the hull grows by this share of how far its values reach from the origin, for
// the float rounding of the device's transform at coordinates far from the origin.
constexpr double kRelativeSlack = 1e-5;
// Corners nearer the eye than this (in clip w) count as behind it.
constexpr double kNearestW = 1e-6;

// The thirteen directions of the hull's slabs: integer components, so that the determinant of
// any three of them is an exact small integer.
constexpr int kDirectionCount = 13;
constexpr int kDirections[kDirectionCount][3] = {
    {1, 0, 0}, {0, 1, 0},  {0, 0, 1}, {1, 1, 0},  {1, -1, 0}, {1, 0, 1},  {1, 0, -1},
    {0, 1, 1}, {0, 1, -1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1},
};

// One plane of the hull: normal . p <= offset.
struct Plane {
    double normal[3];
    double offset;
};

// The corner where planes a, b and c meet (Cramer's rule); false when two of them are parallel
// or the three share a line.
bool meet(const Plane& a, const Plane& b, const Plane& c, std::array<double, 3>& corner) {
    auto det = [](const double* u, const double* v, const double* w) {
        return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
               u[2] * (v[0] * w[1] - v[1] * w[0]);
    };
    const double d = det(a.normal, b.normal, c.normal);
    if (d == 0.0) return false;  // the normals' components are integers: d is one too
    const Plane* planes[3] = {&a, &b, &c};
    for (int axis = 0; axis < 3; ++axis) {
        // The normals with column `axis` replaced by the offsets.
        double rows[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) rows[r][k] = planes[r]->normal[k];
            rows[r][axis] = planes[r]->offset;
        }
        corner[axis] = det(rows[0], rows[1], rows[2]) / d;
    }
    return true;
}

struct PixelBox {
    double left, top, right, bottom;
};

D3D10_RECT emptyRect() { return D3D10_RECT{0, 0, 0, 0}; }

// The box widened by x and y pixels, rounded outwards and clamped to the target.
D3D10_RECT widened(const PixelBox& box, double x, double y) {
    const double size = kRenderTargetSize;
    D3D10_RECT rect;
    rect.left = static_cast<LONG>(std::clamp(std::floor(box.left - x), 0.0, size));
    rect.top = static_cast<LONG>(std::clamp(std::floor(box.top - y), 0.0, size));
    rect.right = static_cast<LONG>(std::clamp(std::ceil(box.right + x), 0.0, size));
    rect.bottom = static_cast<LONG>(std::clamp(std::ceil(box.bottom + y), 0.0, size));
    return rect;
}

// The pixel rectangle around the projected corners of the hull; false when a corner is behind
// the eye or a value is not finite.
bool projectHull(const ModelHull& hull, const D3DXMATRIX& m, PixelBox& out) {
    out = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const std::array<double, 3>& p : hull.corners) {
        // Row vectors: clip = (p, 1) x M.
        double clip[4];
        for (int column = 0; column < 4; ++column) {
            clip[column] =
                p[0] * m.m[0][column] + p[1] * m.m[1][column] + p[2] * m.m[2][column] + m.m[3][column];
        }
        if (!std::isfinite(clip[0]) || !std::isfinite(clip[1]) || !(clip[3] > kNearestW)) return false;
        // Clip y = +1 is the top row.
        double x = (clip[0] / clip[3] + 1.0) * 0.5 * kRenderTargetSize;
        double y = (1.0 - clip[1] / clip[3]) * 0.5 * kRenderTargetSize;
        out.left = std::min(out.left, x);
        out.right = std::max(out.right, x);
        out.top = std::min(out.top, y);
        out.bottom = std::max(out.bottom, y);
    }
    return !hull.corners.empty() && std::isfinite(out.left) && std::isfinite(out.right) &&
           std::isfinite(out.top) && std::isfinite(out.bottom);
}

}  // namespace

D3D10_RECT wholeTarget() {
    return D3D10_RECT{0, 0, static_cast<LONG>(kRenderTargetSize), static_cast<LONG>(kRenderTargetSize)};
}

ModelHull modelHull(const std::vector<ModelVertex>& vertices, bool hasTriangles) {
    ModelHull hull;
    hull.hasModel = hasTriangles;
    if (!hasTriangles || vertices.empty()) return hull;

    // Each direction's least and greatest value over the vertices, in float as the vertices
    // are; the slack below covers the rounding of the sums. The vertices go in blocks, their
    // coordinates copied side by side, and each value keeps kWidth extremes (one per vertex of
    // a group) that are merged at the end: loops the compiler turns into vector instructions.
    constexpr size_t kBlock = 256;
    constexpr size_t kWidth = 4;
    float x[kBlock], y[kBlock], z[kBlock];
    float highest[kDirectionCount][kWidth], lowest[kDirectionCount][kWidth];
    for (int direction = 0; direction < kDirectionCount; ++direction) {
        for (size_t k = 0; k < kWidth; ++k) {
            highest[direction][k] = -FLT_MAX;
            lowest[direction][k] = FLT_MAX;
        }
    }
    // Zero while every coordinate is finite: a NaN or an infinity (or a sum of coordinates that
    // overflows to one) times zero is NaN.
    float poison[kWidth] = {};
    for (size_t start = 0; start < vertices.size(); start += kBlock) {
        const size_t n = std::min(kBlock, vertices.size() - start);
        for (size_t i = 0; i < n; ++i) {
            x[i] = vertices[start + i].position[0];
            y[i] = vertices[start + i].position[1];
            z[i] = vertices[start + i].position[2];
        }
        // A last block that is not whole repeats its first vertex.
        const size_t whole = (n + kWidth - 1) / kWidth * kWidth;
        for (size_t i = n; i < whole; ++i) {
            x[i] = x[0];
            y[i] = y[0];
            z[i] = z[0];
        }
        for (size_t i = 0; i < whole; i += kWidth) {
            for (size_t k = 0; k < kWidth; ++k) {
                const float a = x[i + k], b = y[i + k], c = z[i + k];
                poison[k] += (a + b + c) * 0.0f;
                // Along kDirections, in its order.
                const float value[kDirectionCount] = {a,         b,         c,        a + b, a - b,
                                                      a + c,     a - c,     b + c,    b - c, a + b + c,
                                                      a + b - c, a - b + c, b + c - a};
                for (int direction = 0; direction < kDirectionCount; ++direction) {
                    const float v = value[direction];
                    highest[direction][k] = highest[direction][k] < v ? v : highest[direction][k];
                    lowest[direction][k] = v < lowest[direction][k] ? v : lowest[direction][k];
                }
            }
        }
    }
    for (float p : poison) {
        if (p != 0.0f) return hull;
    }
    // Per direction, the greatest value and the greatest of the negation (the least, negated):
    // the offsets of its two planes.
    double greatest[kDirectionCount][2];
    for (int direction = 0; direction < kDirectionCount; ++direction) {
        const float* high = highest[direction];
        const float* low = lowest[direction];
        greatest[direction][0] = *std::max_element(high, high + kWidth);
        greatest[direction][1] = -double(*std::min_element(low, low + kWidth));
        if (!std::isfinite(greatest[direction][0]) || !std::isfinite(greatest[direction][1])) {
            return hull;
        }
    }
    double farthest[3];  // the largest distance from the origin along each axis
    for (int axis = 0; axis < 3; ++axis) {
        farthest[axis] = std::max(std::fabs(greatest[axis][0]), std::fabs(greatest[axis][1]));
    }

    std::vector<Plane> planes;
    std::vector<double> tolerance;
    for (int direction = 0; direction < kDirectionCount; ++direction) {
        double reach = 0.0;  // how far the direction's values can reach from the origin
        for (int axis = 0; axis < 3; ++axis) {
            reach += std::abs(kDirections[direction][axis]) * farthest[axis];
        }
        for (int side = 0; side < 2; ++side) {
            const double sign = side == 0 ? 1.0 : -1.0;
            const double value = greatest[direction][side];
            Plane plane;
            for (int axis = 0; axis < 3; ++axis) {
                plane.normal[axis] = sign * kDirections[direction][axis];
            }
            plane.offset = value + kRelativeSlack * reach;
            planes.push_back(plane);
            tolerance.push_back(1e-9 * reach);
        }
    }
    // Every corner of the solid is where three of its planes with independent normals meet and
    // no plane is broken; each such meeting is tried.
    const size_t count = planes.size();
    for (size_t a = 0; a < count; ++a) {
        for (size_t b = a + 1; b < count; ++b) {
            for (size_t c = b + 1; c < count; ++c) {
                std::array<double, 3> corner;
                if (!meet(planes[a], planes[b], planes[c], corner)) continue;
                bool inside =
                    std::isfinite(corner[0]) && std::isfinite(corner[1]) && std::isfinite(corner[2]);
                for (size_t p = 0; inside && p < count; ++p) {
                    const Plane& plane = planes[p];
                    inside = plane.normal[0] * corner[0] + plane.normal[1] * corner[1] +
                                 plane.normal[2] * corner[2] <=
                             plane.offset + tolerance[p];
                }
                if (inside) hull.corners.push_back(corner);
            }
        }
    }
    std::sort(hull.corners.begin(), hull.corners.end());
    hull.corners.erase(std::unique(hull.corners.begin(), hull.corners.end()), hull.corners.end());
    hull.bounded = !hull.corners.empty();
    return hull;
}

GlowReach glowReach(const ModelHull& hull, const D3DXMATRIX& worldViewProjection, int blurTapCount) {
    if (!hull.hasModel) return GlowReach{emptyRect(), emptyRect()};
    PixelBox pixels;
    if (!hull.bounded || !projectHull(hull, worldViewProjection, pixels)) {
        return GlowReach{wholeTarget(), wholeTarget()};
    }
    // Taps at -(n-1)/2 ... (n-1)/2 texels, each a linear fetch of the two texels around it.
    const double blurReach = std::ceil((blurTapCount - 1) * 0.5 + 0.5);
    const double compositeReach = 1.0;
    // The hull gets the margin for its own projection, and each reach the margin again for the
    // rounding of the pass that draws within it.
    const double across = blurReach + kMarginPixels;
    const double around = blurReach + compositeReach + kMarginPixels;
    pixels.left -= kMarginPixels;
    pixels.right += kMarginPixels;
    pixels.top -= kMarginPixels;
    pixels.bottom += kMarginPixels;
    return GlowReach{widened(pixels, across, 0.0), widened(pixels, around, around)};
}
