// The state blocks' value names; see state_names.h.
#include "platform/d3dx10/frontend/state_names.h"

namespace platform::fx {

// Constant tables that turn the words written in state blocks into Direct3D 10 enum values, one
// table for each kind of value. A table is scanned by name until the entry whose name is null; the
// header declares the arrays without a size, so that entry is the one mark of the end and new
// names must go before it. The same word can stand in several tables with different values: ZERO
// is 1 as a blend factor, 0 as a depth write mask and 2 as a stencil operation, so the member
// being set has to pick the table.
extern const EnumName kBlendNames[] = {{"ZERO", D3D10_BLEND_ZERO},
                                       {"ONE", D3D10_BLEND_ONE},
                                       {"SRC_COLOR", D3D10_BLEND_SRC_COLOR},
                                       {"INV_SRC_COLOR", D3D10_BLEND_INV_SRC_COLOR},
                                       {"SRC_ALPHA", D3D10_BLEND_SRC_ALPHA},
                                       {"INV_SRC_ALPHA", D3D10_BLEND_INV_SRC_ALPHA},
                                       {"DEST_ALPHA", D3D10_BLEND_DEST_ALPHA},
                                       {"INV_DEST_ALPHA", D3D10_BLEND_INV_DEST_ALPHA},
                                       {"DEST_COLOR", D3D10_BLEND_DEST_COLOR},
                                       {"INV_DEST_COLOR", D3D10_BLEND_INV_DEST_COLOR},
                                       {"SRC_ALPHA_SAT", D3D10_BLEND_SRC_ALPHA_SAT},
                                       {"BLEND_FACTOR", D3D10_BLEND_BLEND_FACTOR},
                                       {"INV_BLEND_FACTOR", D3D10_BLEND_INV_BLEND_FACTOR},
                                       {"SRC1_COLOR", D3D10_BLEND_SRC1_COLOR},
                                       {"INV_SRC1_COLOR", D3D10_BLEND_INV_SRC1_COLOR},
                                       {"SRC1_ALPHA", D3D10_BLEND_SRC1_ALPHA},
                                       {"INV_SRC1_ALPHA", D3D10_BLEND_INV_SRC1_ALPHA},
                                       {nullptr, 0}};
// SUBTRACT is source minus destination and REV_SUBTRACT the reverse: terms of 0.75 and 0.25 give
// 0.5 and -0.5. MIN and MAX compare the two colors without applying the blend factors.
extern const EnumName kBlendOpNames[] = {{"ADD", D3D10_BLEND_OP_ADD},
                                         {"SUBTRACT", D3D10_BLEND_OP_SUBTRACT},
                                         {"REV_SUBTRACT", D3D10_BLEND_OP_REV_SUBTRACT},
                                         {"MIN", D3D10_BLEND_OP_MIN},
                                         {"MAX", D3D10_BLEND_OP_MAX},
                                         {nullptr, 0}};
// Direct3D 10 uses one comparison enum for depth, stencil and comparison samplers, so one table
// can serve all three. The incoming value is the left operand: as a depth test, LESS passes when
// the new depth is smaller than the stored one.
extern const EnumName kComparisonNames[] = {{"NEVER", D3D10_COMPARISON_NEVER},
                                            {"LESS", D3D10_COMPARISON_LESS},
                                            {"EQUAL", D3D10_COMPARISON_EQUAL},
                                            {"LESS_EQUAL", D3D10_COMPARISON_LESS_EQUAL},
                                            {"GREATER", D3D10_COMPARISON_GREATER},
                                            {"NOT_EQUAL", D3D10_COMPARISON_NOT_EQUAL},
                                            {"GREATER_EQUAL", D3D10_COMPARISON_GREATER_EQUAL},
                                            {"ALWAYS", D3D10_COMPARISON_ALWAYS},
                                            {nullptr, 0}};
// ZERO has the value 0 here, the same as the closing entry, so a scan must test the name and not
// the value to find the end.
extern const EnumName kDepthWriteMaskNames[] = {
    {"ZERO", D3D10_DEPTH_WRITE_MASK_ZERO}, {"ALL", D3D10_DEPTH_WRITE_MASK_ALL}, {nullptr, 0}};
// The _SAT forms clamp while the plain ones wrap: on an 8-bit stencil value of 255, INCR_SAT stays
// at 255 and INCR goes to 0. The two are separate enum values, so neither word may stand in for
// the other.
extern const EnumName kStencilOpNames[] = {{"KEEP", D3D10_STENCIL_OP_KEEP},
                                           {"ZERO", D3D10_STENCIL_OP_ZERO},
                                           {"REPLACE", D3D10_STENCIL_OP_REPLACE},
                                           {"INCR_SAT", D3D10_STENCIL_OP_INCR_SAT},
                                           {"DECR_SAT", D3D10_STENCIL_OP_DECR_SAT},
                                           {"INVERT", D3D10_STENCIL_OP_INVERT},
                                           {"INCR", D3D10_STENCIL_OP_INCR},
                                           {"DECR", D3D10_STENCIL_OP_DECR},
                                           {nullptr, 0}};
// The enum starts at 2 for WIREFRAME, so an entry's position in the table can't be used as its
// value.
extern const EnumName kFillNames[] = {
    {"WIREFRAME", D3D10_FILL_WIREFRAME}, {"SOLID", D3D10_FILL_SOLID}, {nullptr, 0}};
// FRONT and BACK name the side that is dropped, not the side that is drawn. Which winding counts
// as front is decided by the rasterizer description's FrontCounterClockwise, so these values mean
// nothing without it.
extern const EnumName kCullNames[] = {
    {"NONE", D3D10_CULL_NONE}, {"FRONT", D3D10_CULL_FRONT}, {"BACK", D3D10_CULL_BACK}, {nullptr, 0}};
// The values are bit patterns, not a running count: linear mip, mag and min filtering add 0x1, 0x4
// and 0x10, and comparison adds 0x80. MIN_MAG_MIP_LINEAR is thus 0x15 and its COMPARISON_ twin
// 0x95. A comparison name takes effect together with the sampler's ComparisonFunc.
extern const EnumName kFilterNames[] = {
    {"MIN_MAG_MIP_POINT", D3D10_FILTER_MIN_MAG_MIP_POINT},
    {"MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR},
    {"MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR},
    {"MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT},
    {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT},
    {"MIN_MAG_MIP_LINEAR", D3D10_FILTER_MIN_MAG_MIP_LINEAR},
    {"ANISOTROPIC", D3D10_FILTER_ANISOTROPIC},
    {"COMPARISON_MIN_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
    {"COMPARISON_MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR},
    {"COMPARISON_MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT},
    {"COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"COMPARISON_MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT},
    {"COMPARISON_MIN_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
    {"COMPARISON_ANISOTROPIC", D3D10_FILTER_COMPARISON_ANISOTROPIC},
    {nullptr, 0}};
// BORDER is the mode that reads the sampler's BorderColor. MIRROR_ONCE mirrors around 0 a single
// time and then clamps, unlike MIRROR, which flips at every whole coordinate.
extern const EnumName kAddressNames[] = {{"WRAP", D3D10_TEXTURE_ADDRESS_WRAP},
                                         {"MIRROR", D3D10_TEXTURE_ADDRESS_MIRROR},
                                         {"CLAMP", D3D10_TEXTURE_ADDRESS_CLAMP},
                                         {"BORDER", D3D10_TEXTURE_ADDRESS_BORDER},
                                         {"MIRROR_ONCE", D3D10_TEXTURE_ADDRESS_MIRROR_ONCE},
                                         {nullptr, 0}};

}  // namespace platform::fx
