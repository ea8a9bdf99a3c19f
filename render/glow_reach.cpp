#include "render/glow_reach.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "render/swap_chain_desc.h"

namespace {

// Pixels added on every side for the difference between this projection (in double) and the
// device's (in float), and for the rasterizer's rounding.
constexpr double kMarginPixels = 2.0;
// The box grows by this share of its distance from the origin, for the float rounding of the
// bounds' centre and of the device's transform at coordinates far from the origin.
constexpr double kRelativeSlack = 1e-5;
// Corners nearer the eye than this (in clip w) count as behind it.
constexpr double kNearestW = 1e-6;

struct PixelBox {
    double left, top, right, bottom;
};

D3D10_RECT emptyRect() { return D3D10_RECT{0, 0, 0, 0}; }

// The box widened by x and y pixels, rounded outwards and clamped to the target.
D3D10_RECT widened(const PixelBox& box, double x, double y)
{
    const double size = kRenderTargetSize;
    D3D10_RECT rect;
    rect.left = static_cast<LONG>(std::clamp(std::floor(box.left - x), 0.0, size));
    rect.top = static_cast<LONG>(std::clamp(std::floor(box.top - y), 0.0, size));
    rect.right = static_cast<LONG>(std::clamp(std::ceil(box.right + x), 0.0, size));
    rect.bottom = static_cast<LONG>(std::clamp(std::ceil(box.bottom + y), 0.0, size));
    return rect;
}

// The pixel rectangle around the eight projected corners of the box; false when a corner is
// behind the eye or a value is not finite.
bool projectBox(const ModelBounds& box, const D3DXMATRIX& m, PixelBox& out)
{
    double half[3];
    for (int axis = 0; axis < 3; ++axis) {
        double extent = std::fabs(double(box.halfExtents[axis]));
        half[axis] = extent + kRelativeSlack * (std::fabs(double(box.center[axis])) + extent);
    }
    out = {DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (int corner = 0; corner < 8; ++corner) {
        double p[3];
        for (int axis = 0; axis < 3; ++axis) {
            double sign = (corner >> axis) & 1 ? 1.0 : -1.0;
            p[axis] = double(box.center[axis]) + sign * half[axis];
        }
        // Row vectors: clip = (p, 1) x M.
        double clip[4];
        for (int column = 0; column < 4; ++column) {
            clip[column] = p[0] * m.m[0][column] + p[1] * m.m[1][column] + p[2] * m.m[2][column] +
                           m.m[3][column];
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
    return std::isfinite(out.left) && std::isfinite(out.right) && std::isfinite(out.top) &&
           std::isfinite(out.bottom);
}

}  // namespace

D3D10_RECT wholeTarget()
{
    return D3D10_RECT{0, 0, static_cast<LONG>(kRenderTargetSize), static_cast<LONG>(kRenderTargetSize)};
}

GlowReach glowReach(const ModelBounds& box, bool hasModel, const D3DXMATRIX& worldViewProjection,
                    int blurTapCount)
{
    if (!hasModel) return GlowReach{emptyRect(), emptyRect()};
    PixelBox pixels;
    if (!projectBox(box, worldViewProjection, pixels)) return GlowReach{wholeTarget(), wholeTarget()};
    // Taps at -(n-1)/2 ... (n-1)/2 texels, each a linear fetch of the two texels around it.
    const double blurReach = std::ceil((blurTapCount - 1) * 0.5 + 0.5);
    const double compositeReach = 1.0;
    // The box gets the margin for its own projection, and each reach the margin again for the
    // rounding of the pass that draws within it.
    const double across = blurReach + kMarginPixels;
    const double around = blurReach + compositeReach + kMarginPixels;
    pixels.left -= kMarginPixels;
    pixels.right += kMarginPixels;
    pixels.top -= kMarginPixels;
    pixels.bottom += kMarginPixels;
    return GlowReach{widened(pixels, across, 0.0), widened(pixels, around, around)};
}
