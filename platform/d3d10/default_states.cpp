/*
 * Builds the blend, depth-stencil and rasterizer descriptions as plain values, which
 * Device::applyDefaultStates records along with the blend factor when a device is set up.
 */
#include "platform/d3d10/default_states.h"

namespace platform::gl {

const FLOAT kDefaultBlendFactor[4] = {1, 1, 1, 1};

D3D10_BLEND_DESC defaultBlendDesc() {
    // Zeroed, so blending is off for every target; the factors below would give source * 1 +
    // destination * 0, the source unchanged.
    D3D10_BLEND_DESC desc{};
    desc.SrcBlend = D3D10_BLEND_ONE;
    desc.DestBlend = D3D10_BLEND_ZERO;
    desc.BlendOp = D3D10_BLEND_OP_ADD;
    desc.SrcBlendAlpha = D3D10_BLEND_ONE;
    desc.DestBlendAlpha = D3D10_BLEND_ZERO;
    desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    for (UINT8& mask : desc.RenderTargetWriteMask) mask = D3D10_COLOR_WRITE_ENABLE_ALL;
    return desc;
}

D3D10_DEPTH_STENCIL_DESC defaultDepthStencilDesc() {
    const D3D10_DEPTH_STENCILOP_DESC keep = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP,
                                             D3D10_STENCIL_OP_KEEP, D3D10_COMPARISON_ALWAYS};
    return {TRUE,
            D3D10_DEPTH_WRITE_MASK_ALL,
            D3D10_COMPARISON_LESS,
            FALSE,
            D3D10_DEFAULT_STENCIL_READ_MASK,
            D3D10_DEFAULT_STENCIL_WRITE_MASK,
            keep,
            keep};
}

D3D10_RASTERIZER_DESC defaultRasterizerDesc() {
    D3D10_RASTERIZER_DESC desc{};  // no bias, scissor, multisampling or line antialiasing
    desc.FillMode = D3D10_FILL_SOLID;
    desc.CullMode = D3D10_CULL_BACK;
    // Clockwise triangles are the front ones, so D3D10_CULL_BACK drops the counter-clockwise ones.
    desc.FrontCounterClockwise = FALSE;
    desc.DepthClipEnable = TRUE;
    return desc;
}

}  // namespace platform::gl
