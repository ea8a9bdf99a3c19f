// The Direct3D 10 default states: what a null state means to the device, and what an effect's
// state block starts from for the members it leaves out. No GL here.
#pragma once

#include <d3d10.h>

namespace platform::gl {

D3D10_BLEND_DESC defaultBlendDesc();
D3D10_DEPTH_STENCIL_DESC defaultDepthStencilDesc();
D3D10_RASTERIZER_DESC defaultRasterizerDesc();
// The blend factor a null one stands for.
extern const FLOAT kDefaultBlendFactor[4];

}  // namespace platform::gl
