#include "platform/d3d10/default_states.h"

namespace platform::gl {

const FLOAT kDefaultBlendFactor[4] = {1, 1, 1, 1};

D3D10_BLEND_DESC defaultBlendDesc() {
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
    D3D10_DEPTH_STENCIL_DESC desc{};
    desc.DepthEnable = TRUE;
    desc.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
    desc.DepthFunc = D3D10_COMPARISON_LESS;
    desc.StencilEnable = FALSE;
    desc.StencilReadMask = D3D10_DEFAULT_STENCIL_READ_MASK;
    desc.StencilWriteMask = D3D10_DEFAULT_STENCIL_WRITE_MASK;
    desc.FrontFace = {D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP, D3D10_STENCIL_OP_KEEP,
                      D3D10_COMPARISON_ALWAYS};
    desc.BackFace = desc.FrontFace;
    return desc;
}

D3D10_RASTERIZER_DESC defaultRasterizerDesc() {
    D3D10_RASTERIZER_DESC desc{};
    desc.FillMode = D3D10_FILL_SOLID;
    desc.CullMode = D3D10_CULL_BACK;
    desc.FrontCounterClockwise = FALSE;
    desc.DepthClipEnable = TRUE;
    return desc;
}

}  // namespace platform::gl
