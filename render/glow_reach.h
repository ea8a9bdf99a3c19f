// Where the model's glow can reach on the 800 x 800 targets in one frame.
//
// Both offscreen targets are cleared to black every frame, and the model pass writes target 0
// only where the model covers a pixel, which lies inside the projection of the model's box.
// Each blur pass is a weighted sum of texels at most half its taps (plus one, for the linear
// filter) away along its axis, and the composite adds a colour that is zero where the glow is
// black. Outside the box widened by those reaches the blur passes would write black colour and
// the composite would add zero: the passes can be kept to the rectangles below without
// changing one pixel of the back buffer. (The blurred targets' alpha outside them stays the
// clear's 1 where the blur's weights would sum to about 1; nothing reads it: the composite
// takes only the colour.)
#pragma once

#include <windows.h>
#include <d3d10.h>
#include <d3dx10.h>

#include "mesh/stl_mesh.h"

struct GlowReach {
    D3D10_RECT across;  // what the horizontal blur writes: the box widened sideways
    D3D10_RECT around;  // what the vertical blur and the composite write: widened both ways
};

// The rectangles, in pixels from the top left (right and bottom excluded), for the model's box
// (its bounds as read; the welded vertices keep positions of the mesh as read) drawn with
// worldViewProjection (baseWorld included), blurs of blurTapCount taps one texel apart. The
// whole target when the box reaches behind the eye or any value is not finite; empty rectangles
// when there is no model to draw.
GlowReach glowReach(const ModelBounds& box, bool hasModel, const D3DXMATRIX& worldViewProjection,
                    int blurTapCount);

// The whole 800 x 800 target.
D3D10_RECT wholeTarget();
