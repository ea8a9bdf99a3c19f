// Where the model's glow can reach on the 800 x 800 targets in one frame.
//
// Both offscreen targets are cleared to black every frame, and the model pass writes target 0
// only where the model covers a pixel, which lies inside the projection of any convex solid
// that holds every vertex. Each blur pass is a weighted sum of texels at most half its taps
// (plus one, for the linear filter) away along its axis, and the composite adds a colour that
// is zero where the glow is black. Outside that solid's projection widened by those reaches
// the blur passes would write black colour and the composite would add zero: the passes can be
// kept to the rectangles below without changing one pixel of the back buffer. (The blurred
// targets' alpha outside them stays the clear's 1 where the blur's weights would sum to about
// 1; nothing reads it: the composite takes only the colour.)
#pragma once

#include <windows.h>
#include <d3d10.h>
#include <d3dx10.h>

#include <array>
#include <vector>

#include "mesh/stl_mesh.h"

struct GlowReach {
    D3D10_RECT across;  // what the horizontal blur writes: the solid widened sideways
    D3D10_RECT around;  // what the vertical blur and the composite write: widened both ways
};

// The solid the rectangles are taken from: the slabs between the least and the greatest value
// the model's vertices reach along each of thirteen directions (the three axes, the six
// diagonals of the faces of a cube and its four space diagonals), each slab a little wider for
// the device's float rounding, kept as the corners of the solid they cut out. Much tighter than
// the bounds as read, which always hold the file's origin, and than the box around the
// vertices, whose corners stand far off a round model turned by 45 degrees.
struct ModelHull {
    bool hasModel = false;  // there are triangles to draw
    bool bounded = false;   // every vertex is finite, and `corners` holds the solid's corners
    std::vector<std::array<double, 3>> corners;  // in the file's coordinates
};

// The hull of `vertices` (the welded vertices, as the model pass draws them); hasTriangles
// false gives a hull without a model.
ModelHull modelHull(const std::vector<ModelVertex>& vertices, bool hasTriangles);

// The rectangles, in pixels from the top left (right and bottom excluded), for the hull drawn
// with worldViewProjection (baseWorld included), blurs of blurTapCount taps one texel apart. The
// whole target when a corner of the hull is behind the eye, the hull is not bounded or any
// value is not finite; empty rectangles when there is no model to draw.
GlowReach glowReach(const ModelHull& hull, const D3DXMATRIX& worldViewProjection, int blurTapCount);

// The whole 800 x 800 target.
D3D10_RECT wholeTarget();
