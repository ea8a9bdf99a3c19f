// Direct3D 10 declarations the program uses: device and swap-chain creation, resources, views,
// input layouts, pipeline-state descriptions, draws, and the blob the effect framework returns
// its errors in. Enumeration values are the documented ones; interfaces declare only the
// methods the program (and the layer's tests) call, under their documented names.
#pragma once

#include <windows.h>
#include <dxgi.h>

// ---------------------------------------------------------------------------------------------
// Device creation

enum D3D10_DRIVER_TYPE {
    D3D10_DRIVER_TYPE_HARDWARE = 0,
    D3D10_DRIVER_TYPE_REFERENCE = 1,
    D3D10_DRIVER_TYPE_NULL = 2,
    D3D10_DRIVER_TYPE_SOFTWARE = 3,
    // The value 4 has no name here, so the drivers cannot be walked by counting from 0 to 5.
    D3D10_DRIVER_TYPE_WARP = 5
};

enum D3D10_CREATE_DEVICE_FLAG {
    // Gives up the device's own locking, so the caller must keep its calls to the device from
    // overlapping between threads.
    D3D10_CREATE_DEVICE_SINGLETHREADED = 0x1,
    D3D10_CREATE_DEVICE_DEBUG = 0x2,
    D3D10_CREATE_DEVICE_SWITCH_TO_REF = 0x4,
    D3D10_CREATE_DEVICE_PREVENT_INTERNAL_THREADING_OPTIMIZATIONS = 0x8
};

// Passed as SDKVersion when the device is created, and not a number the caller may choose.
#define D3D10_SDK_VERSION 29

// ---------------------------------------------------------------------------------------------
// Resources

enum D3D10_USAGE {
    D3D10_USAGE_DEFAULT = 0,
    // The contents must be given at creation, because neither the CPU nor the GPU can write them
    // afterwards.
    D3D10_USAGE_IMMUTABLE = 1,
    // For data the CPU rewrites often. It needs CPU write access and is mapped with one of the two
    // write modes that do not wait for the GPU, discard or no-overwrite.
    D3D10_USAGE_DYNAMIC = 2,
    // Takes no bind flags: a staging resource only carries data between the CPU and other
    // resources by copying.
    D3D10_USAGE_STAGING = 3
};

enum D3D10_BIND_FLAG {
    // The flags combine. A texture that is drawn into and later sampled needs 0x20 | 0x8 = 0x28. A
    // constant buffer is the exception, since its flag cannot be joined with another.
    D3D10_BIND_VERTEX_BUFFER = 0x1,
    D3D10_BIND_INDEX_BUFFER = 0x2,
    D3D10_BIND_CONSTANT_BUFFER = 0x4,
    D3D10_BIND_SHADER_RESOURCE = 0x8,
    D3D10_BIND_STREAM_OUTPUT = 0x10,
    D3D10_BIND_RENDER_TARGET = 0x20,
    D3D10_BIND_DEPTH_STENCIL = 0x40
};

// A resource the CPU never maps passes 0. Reading back requires a staging resource with the read
// flag.
enum D3D10_CPU_ACCESS_FLAG { D3D10_CPU_ACCESS_WRITE = 0x10000, D3D10_CPU_ACCESS_READ = 0x20000 };

enum D3D10_RESOURCE_MISC_FLAG {
    // Needs both the render-target and the shader-resource bind flags, since the device draws the
    // smaller levels from the larger ones.
    D3D10_RESOURCE_MISC_GENERATE_MIPS = 0x1,
    D3D10_RESOURCE_MISC_SHARED = 0x2,
    D3D10_RESOURCE_MISC_TEXTURECUBE = 0x4
};

enum D3D10_RESOURCE_DIMENSION {
    D3D10_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D10_RESOURCE_DIMENSION_BUFFER = 1,
    D3D10_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D10_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D10_RESOURCE_DIMENSION_TEXTURE3D = 4
};

// These are alternatives, not bits to combine: 5 is no-overwrite, not discard together with read.
enum D3D10_MAP {
    D3D10_MAP_READ = 1,
    D3D10_MAP_WRITE = 2,
    D3D10_MAP_READ_WRITE = 3,
    // The old contents are lost and the mapped memory is undefined, so everything the next draw
    // reads must be written again.
    D3D10_MAP_WRITE_DISCARD = 4,
    // The caller promises to leave alone whatever the GPU may still be reading. Typical use is
    // appending vertices behind those already drawn.
    D3D10_MAP_WRITE_NO_OVERWRITE = 5
};

// Makes Map return DXGI_ERROR_WAS_STILL_DRAWING instead of blocking while the GPU uses the
// resource, so that result means "try later", not a lost resource.
enum D3D10_MAP_FLAG { D3D10_MAP_FLAG_DO_NOT_WAIT = 0x100000 };

struct D3D10_BUFFER_DESC {
    // In bytes. A constant buffer's width must be a multiple of 16, so 20 bytes of data need 32.
    UINT ByteWidth;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

struct D3D10_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    // Zero asks for the full chain down to 1x1, which is 9 levels for a 256x256 texture.
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    // Count 1 with Quality 0 means no multisampling. A zeroed description has Count 0, which is
    // not valid.
    DXGI_SAMPLE_DESC SampleDesc;
    D3D10_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// A texture takes an array of these, one per mip of each slice, with all mips of slice 0 first.
// With 4 levels, mip 1 of slice 2 is element 1 + 2 * 4 = 9. Buffers ignore both pitches.
struct D3D10_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

struct D3D10_MAPPED_TEXTURE2D {
    void* pData;
    // Bytes from one row to the next, which can exceed width times pixel size. Row y starts at
    // pData + y * RowPitch, so an image must be copied row by row.
    UINT RowPitch;
};

// ---------------------------------------------------------------------------------------------
// Views

enum D3D10_RTV_DIMENSION {
    D3D10_RTV_DIMENSION_UNKNOWN = 0,
    D3D10_RTV_DIMENSION_BUFFER = 1,
    D3D10_RTV_DIMENSION_TEXTURE1D = 2,
    D3D10_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D10_RTV_DIMENSION_TEXTURE2D = 4,
    D3D10_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D10_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D10_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D10_RTV_DIMENSION_TEXTURE3D = 8
};

// Numbered apart from the other view kinds, as there is no buffer entry: TEXTURE2D is 3 here but 4
// for render-target and shader-resource views, so the constants cannot be exchanged.
enum D3D10_DSV_DIMENSION {
    D3D10_DSV_DIMENSION_UNKNOWN = 0,
    D3D10_DSV_DIMENSION_TEXTURE1D = 1,
    D3D10_DSV_DIMENSION_TEXTURE1DARRAY = 2,
    D3D10_DSV_DIMENSION_TEXTURE2D = 3,
    D3D10_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D10_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D10_DSV_DIMENSION_TEXTURE2DMSARRAY = 6
};

enum D3D10_SRV_DIMENSION {
    D3D10_SRV_DIMENSION_UNKNOWN = 0,
    D3D10_SRV_DIMENSION_BUFFER = 1,
    D3D10_SRV_DIMENSION_TEXTURE1D = 2,
    D3D10_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D10_SRV_DIMENSION_TEXTURE2D = 4,
    D3D10_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D10_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D10_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D10_SRV_DIMENSION_TEXTURE3D = 8,
    D3D10_SRV_DIMENSION_TEXTURECUBE = 9
};

struct D3D10_TEX2D_RTV {
    UINT MipSlice;
};
struct D3D10_TEX2D_ARRAY_RTV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
// ViewDimension says which union member is read. The members overlap, so set the dimension and
// fill only its member; a TEXTURE2DMS view reads neither.
struct D3D10_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_RTV_DIMENSION ViewDimension;
    union {
        D3D10_TEX2D_RTV Texture2D;
        D3D10_TEX2D_ARRAY_RTV Texture2DArray;
    };
};

struct D3D10_TEX2D_DSV {
    UINT MipSlice;
};
struct D3D10_TEX2D_ARRAY_DSV {
    UINT MipSlice;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_DEPTH_STENCIL_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_DSV_DIMENSION ViewDimension;
    union {
        D3D10_TEX2D_DSV Texture2D;
        D3D10_TEX2D_ARRAY_DSV Texture2DArray;
    };
};

struct D3D10_TEX2D_SRV {
    // The first mip the shader sees, which becomes its level 0. With MostDetailedMip 2 and
    // MipLevels 3 the view covers mips 2 to 4; a MipLevels of -1 takes all that remain.
    UINT MostDetailedMip;
    UINT MipLevels;
};
struct D3D10_TEX2D_ARRAY_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
    UINT FirstArraySlice;
    UINT ArraySize;
};
struct D3D10_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D10_SRV_DIMENSION ViewDimension;
    union {
        D3D10_TEX2D_SRV Texture2D;
        D3D10_TEX2D_ARRAY_SRV Texture2DArray;
    };
};

// Only the named parts are cleared. 0x1 | 0x2 = 0x3 clears depth and stencil together, and 0x1
// alone leaves the stencil values as they were.
enum D3D10_CLEAR_FLAG { D3D10_CLEAR_DEPTH = 0x1, D3D10_CLEAR_STENCIL = 0x2 };

// ---------------------------------------------------------------------------------------------
// Input assembly and rasterizer

enum D3D10_INPUT_CLASSIFICATION { D3D10_INPUT_PER_VERTEX_DATA = 0, D3D10_INPUT_PER_INSTANCE_DATA = 1 };

// Used as AlignedByteOffset, it places an element straight after the previous one in its slot: a
// float2 following a float3 at offset 0 lands at 12.
#define D3D10_APPEND_ALIGNED_ELEMENT 0xffffffff

struct D3D10_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    // Tells apart elements sharing a semantic name: TEXCOORD1 in the shader is the name "TEXCOORD"
    // with index 1.
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D10_INPUT_CLASSIFICATION InputSlotClass;
    // Must be 0 for per-vertex data. For per-instance data it is the number of instances drawn
    // before the element advances.
    UINT InstanceDataStepRate;
};

enum D3D10_PRIMITIVE_TOPOLOGY {
    D3D10_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D10_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D10_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    // The adjacency forms start at 10, leaving a gap after 5. They carry neighbouring vertices: 4
    // per line and 6 per triangle in the list forms, against 2 and 3 in the plain ones.
    D3D10_PRIMITIVE_TOPOLOGY_LINELIST_ADJ = 10,
    D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP_ADJ = 11,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST_ADJ = 12,
    D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP_ADJ = 13
};

#define D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT 16
// The same 8 is the length of the per-target arrays in D3D10_BLEND_DESC.
#define D3D10_SIMULTANEOUS_RENDER_TARGET_COUNT 8
#define D3D10_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT 128
#define D3D10_COMMONSHADER_SAMPLER_SLOT_COUNT 16
#define D3D10_DEFAULT_SAMPLE_MASK 0xffffffff
// Commonly given as a sampler's MaxLOD to leave the smallest mips reachable.
#define D3D10_FLOAT32_MAX 3.402823466e+38f

struct D3D10_VIEWPORT {
    INT TopLeftX;
    INT TopLeftY;
    UINT Width;
    UINT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

// The right and bottom edges are exclusive, so {0, 0, 640, 480} covers exactly 640x480 pixels.
typedef RECT D3D10_RECT;

// Neither the fill nor the cull modes have a zero value, so a zeroed rasterizer description is
// invalid until both are set.
enum D3D10_FILL_MODE { D3D10_FILL_WIREFRAME = 2, D3D10_FILL_SOLID = 3 };

enum D3D10_CULL_MODE { D3D10_CULL_NONE = 1, D3D10_CULL_FRONT = 2, D3D10_CULL_BACK = 3 };

struct D3D10_RASTERIZER_DESC {
    D3D10_FILL_MODE FillMode;
    D3D10_CULL_MODE CullMode;
    // Decides which winding counts as front. Flipping it swaps what CullMode removes and which
    // stencil face applies.
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    // Scissor rectangles set on the device have no effect while this is false.
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

// ---------------------------------------------------------------------------------------------
// Output merger

enum D3D10_BLEND {
    D3D10_BLEND_ZERO = 1,
    D3D10_BLEND_ONE = 2,
    // The factors named COLOR cannot be used in the alpha fields of the blend description; those
    // take the ALPHA forms.
    D3D10_BLEND_SRC_COLOR = 3,
    D3D10_BLEND_INV_SRC_COLOR = 4,
    D3D10_BLEND_SRC_ALPHA = 5,
    D3D10_BLEND_INV_SRC_ALPHA = 6,
    D3D10_BLEND_DEST_ALPHA = 7,
    D3D10_BLEND_INV_DEST_ALPHA = 8,
    D3D10_BLEND_DEST_COLOR = 9,
    D3D10_BLEND_INV_DEST_COLOR = 10,
    D3D10_BLEND_SRC_ALPHA_SAT = 11,
    D3D10_BLEND_BLEND_FACTOR = 14,
    D3D10_BLEND_INV_BLEND_FACTOR = 15,
    // The SRC1 factors read a second colour output of the pixel shader, for blending into a single
    // target.
    D3D10_BLEND_SRC1_COLOR = 16,
    D3D10_BLEND_INV_SRC1_COLOR = 17,
    D3D10_BLEND_SRC1_ALPHA = 18,
    D3D10_BLEND_INV_SRC1_ALPHA = 19
};

enum D3D10_BLEND_OP {
    D3D10_BLEND_OP_ADD = 1,
    // Source minus destination; REV_SUBTRACT swaps the two. MIN and MAX ignore the blend factors.
    D3D10_BLEND_OP_SUBTRACT = 2,
    D3D10_BLEND_OP_REV_SUBTRACT = 3,
    D3D10_BLEND_OP_MIN = 4,
    D3D10_BLEND_OP_MAX = 5
};

enum D3D10_COLOR_WRITE_ENABLE {
    D3D10_COLOR_WRITE_ENABLE_RED = 1,
    D3D10_COLOR_WRITE_ENABLE_GREEN = 2,
    D3D10_COLOR_WRITE_ENABLE_BLUE = 4,
    D3D10_COLOR_WRITE_ENABLE_ALPHA = 8,
    // The four channel bits together, 1 + 2 + 4 + 8. A mask of 7 writes colour and keeps the
    // target's alpha.
    D3D10_COLOR_WRITE_ENABLE_ALL = 15
};

// One blend equation for every target; BlendEnable and the write mask per target.
struct D3D10_BLEND_DESC {
    BOOL AlphaToCoverageEnable;
    BOOL BlendEnable[8];
    // Result = source * SrcBlend op destination * DestBlend. With SRC_ALPHA, INV_SRC_ALPHA and
    // ADD, a source of 1.0 at alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
    D3D10_BLEND SrcBlend;
    D3D10_BLEND DestBlend;
    D3D10_BLEND_OP BlendOp;
    D3D10_BLEND SrcBlendAlpha;
    D3D10_BLEND DestBlendAlpha;
    D3D10_BLEND_OP BlendOpAlpha;
    // Applies even where blending is off, so a mask left at zero stops all colour writes to that
    // target.
    UINT8 RenderTargetWriteMask[8];
};

enum D3D10_COMPARISON_FUNC {
    D3D10_COMPARISON_NEVER = 1,
    // The incoming value stands on the left: as a depth test, LESS passes when the new depth is
    // smaller than the stored one.
    D3D10_COMPARISON_LESS = 2,
    D3D10_COMPARISON_EQUAL = 3,
    D3D10_COMPARISON_LESS_EQUAL = 4,
    D3D10_COMPARISON_GREATER = 5,
    D3D10_COMPARISON_NOT_EQUAL = 6,
    D3D10_COMPARISON_GREATER_EQUAL = 7,
    D3D10_COMPARISON_ALWAYS = 8
};

// ZERO still tests against the depth buffer but stores nothing, as is usual for transparent
// surfaces drawn after opaque ones.
enum D3D10_DEPTH_WRITE_MASK { D3D10_DEPTH_WRITE_MASK_ZERO = 0, D3D10_DEPTH_WRITE_MASK_ALL = 1 };

enum D3D10_STENCIL_OP {
    D3D10_STENCIL_OP_KEEP = 1,
    D3D10_STENCIL_OP_ZERO = 2,
    D3D10_STENCIL_OP_REPLACE = 3,
    // The SAT forms stop at 255 and 0, while INCR and DECR below wrap around, 255 to 0 and 0 to
    // 255.
    D3D10_STENCIL_OP_INCR_SAT = 4,
    D3D10_STENCIL_OP_DECR_SAT = 5,
    D3D10_STENCIL_OP_INVERT = 6,
    D3D10_STENCIL_OP_INCR = 7,
    D3D10_STENCIL_OP_DECR = 8
};

struct D3D10_DEPTH_STENCILOP_DESC {
    // One of the three operations runs per sample: this one if the stencil test fails, the next if
    // only the depth test fails, the last if both pass.
    D3D10_STENCIL_OP StencilFailOp;
    D3D10_STENCIL_OP StencilDepthFailOp;
    D3D10_STENCIL_OP StencilPassOp;
    D3D10_COMPARISON_FUNC StencilFunc;
};

struct D3D10_DEPTH_STENCIL_DESC {
    // Turning the test off also stops depth writes, whatever DepthWriteMask says.
    BOOL DepthEnable;
    D3D10_DEPTH_WRITE_MASK DepthWriteMask;
    D3D10_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D10_DEPTH_STENCILOP_DESC FrontFace;
    D3D10_DEPTH_STENCILOP_DESC BackFace;
};

#define D3D10_DEFAULT_STENCIL_READ_MASK 0xff
#define D3D10_DEFAULT_STENCIL_WRITE_MASK 0xff

// ---------------------------------------------------------------------------------------------
// Samplers

enum D3D10_FILTER {
    // The values are built from bits: 0x1 for linear mip, 0x4 for linear magnification, 0x10 for
    // linear minification. All three give 0x15, and ANISOTROPIC adds 0x40 to make 0x55.
    D3D10_FILTER_MIN_MAG_MIP_POINT = 0x0,
    D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x1,
    D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x4,
    D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x5,
    D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
    D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
    D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
    D3D10_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
    D3D10_FILTER_ANISOTROPIC = 0x55,
    // Each comparison filter is its plain counterpart plus 0x80, so 0x55 becomes 0xd5. Only these
    // use the sampler's ComparisonFunc.
    D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT = 0x80,
    D3D10_FILTER_COMPARISON_MIN_MAG_POINT_MIP_LINEAR = 0x81,
    D3D10_FILTER_COMPARISON_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x84,
    D3D10_FILTER_COMPARISON_MIN_POINT_MAG_MIP_LINEAR = 0x85,
    D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_MIP_POINT = 0x90,
    D3D10_FILTER_COMPARISON_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x91,
    D3D10_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT = 0x94,
    D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR = 0x95,
    D3D10_FILTER_COMPARISON_ANISOTROPIC = 0xd5
};

enum D3D10_TEXTURE_ADDRESS_MODE {
    // For a coordinate of 1.25, WRAP samples at 0.25, MIRROR at 0.75 and CLAMP at the edge, while
    // BORDER returns BorderColor.
    D3D10_TEXTURE_ADDRESS_WRAP = 1,
    D3D10_TEXTURE_ADDRESS_MIRROR = 2,
    D3D10_TEXTURE_ADDRESS_CLAMP = 3,
    D3D10_TEXTURE_ADDRESS_BORDER = 4,
    D3D10_TEXTURE_ADDRESS_MIRROR_ONCE = 5
};

struct D3D10_SAMPLER_DESC {
    D3D10_FILTER Filter;
    D3D10_TEXTURE_ADDRESS_MODE AddressU;
    D3D10_TEXTURE_ADDRESS_MODE AddressV;
    D3D10_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D10_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    // Leaving both limits at 0 pins sampling to the most detailed mip, however small the surface
    // appears.
    FLOAT MaxLOD;
};

// ---------------------------------------------------------------------------------------------
// Result codes

#define D3D10_ERROR_TOO_MANY_UNIQUE_STATE_OBJECTS ((HRESULT)0x88790001L)
// The top bit is set, so the cast makes the value negative and FAILED() is true for it.
#define D3D10_ERROR_FILE_NOT_FOUND ((HRESULT)0x88790002L)

// ---------------------------------------------------------------------------------------------
// Interface identifiers

inline constexpr IID IID_ID3D10DeviceChild = {
    0x9b7e4c00, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
// Most identifiers here differ only in the last digits of their first group, so a copying slip
// names another interface without any compile error. Being inline, they can be included in many
// sources without duplicate definitions.
inline constexpr IID IID_ID3D10Resource = {
    0x9b7e4c01, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10Buffer = {
    0x9b7e4c02, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10Texture2D = {
    0x9b7e4c04, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10View = {
    0xc902b03f, 0x60a7, 0x49ba, {0x99, 0x36, 0x2a, 0x3a, 0xb3, 0x7a, 0x7e, 0x33}};
inline constexpr IID IID_ID3D10ShaderResourceView = {
    0x9b7e4c07, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10RenderTargetView = {
    0x9b7e4c08, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10DepthStencilView = {
    0x9b7e4c09, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10InputLayout = {
    0x9b7e4c0b, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10Device = {
    0x9b7e4c0f, 0x342c, 0x4106, {0xa1, 0x9f, 0x4f, 0x27, 0x04, 0xf6, 0x89, 0xf0}};
inline constexpr IID IID_ID3D10Blob = {
    0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};

// ---------------------------------------------------------------------------------------------
// Interfaces

struct ID3D10Device;

struct ID3D10DeviceChild : IUnknown {
    // The device that made this object, with a reference added.
    virtual void STDMETHODCALLTYPE GetDevice(ID3D10Device** ppDevice) = 0;
};

struct ID3D10Resource : ID3D10DeviceChild {
    // Lets a caller holding only the base interface, for instance from a view's GetResource, learn
    // which kind of resource it has before asking for the specific interface.
    virtual void STDMETHODCALLTYPE GetType(D3D10_RESOURCE_DIMENSION* rType) = 0;
};

struct ID3D10Buffer : ID3D10Resource {
    virtual void STDMETHODCALLTYPE GetDesc(D3D10_BUFFER_DESC* pDesc) = 0;
};

struct ID3D10Texture2D : ID3D10Resource {
    // Staging textures with CPU read access only; Subresource 0 (one mip, one slice).
    virtual HRESULT STDMETHODCALLTYPE Map(UINT Subresource, D3D10_MAP MapType, UINT MapFlags,
                                          D3D10_MAPPED_TEXTURE2D* pMappedTex2D) = 0;
    // Ends a successful Map. The pointer it gave must not be used afterwards, and the GPU cannot
    // use the texture before this call.
    virtual void STDMETHODCALLTYPE Unmap(UINT Subresource) = 0;
    virtual void STDMETHODCALLTYPE GetDesc(D3D10_TEXTURE2D_DESC* pDesc) = 0;
};

struct ID3D10View : ID3D10DeviceChild {
    // The viewed resource, with a reference added.
    virtual void STDMETHODCALLTYPE GetResource(ID3D10Resource** ppResource) = 0;
};

struct ID3D10ShaderResourceView : ID3D10View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc) = 0;
};

struct ID3D10RenderTargetView : ID3D10View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D10_RENDER_TARGET_VIEW_DESC* pDesc) = 0;
};

struct ID3D10DepthStencilView : ID3D10View {
    virtual void STDMETHODCALLTYPE GetDesc(D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc) = 0;
};

// Adds no methods of its own: a layout is made once against a vertex shader's input signature and
// then only bound.
struct ID3D10InputLayout : ID3D10DeviceChild {};

// Methods in their documented order, as far as they are declared.
struct ID3D10Device : IUnknown {
    // BaseVertexLocation is added to each index before the vertex is fetched, so index 5 with base
    // 100 reads vertex 105. It is signed, so it may also shift downwards.
    virtual void STDMETHODCALLTYPE DrawIndexed(UINT IndexCount, UINT StartIndexLocation,
                                               INT BaseVertexLocation) = 0;
    virtual void STDMETHODCALLTYPE Draw(UINT VertexCount, UINT StartVertexLocation) = 0;
    virtual void STDMETHODCALLTYPE IASetInputLayout(ID3D10InputLayout* pInputLayout) = 0;
    // The three arrays run in parallel with NumBuffers entries each; strides and offsets are in
    // bytes.
    virtual void STDMETHODCALLTYPE IASetVertexBuffers(UINT StartSlot, UINT NumBuffers,
                                                      ID3D10Buffer* const* ppVertexBuffers,
                                                      const UINT* pStrides, const UINT* pOffsets) = 0;
    virtual void STDMETHODCALLTYPE IASetIndexBuffer(ID3D10Buffer* pIndexBuffer, DXGI_FORMAT Format,
                                                    UINT Offset) = 0;
    virtual void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY Topology) = 0;
    // Replaces the whole set: target slots beyond NumViews are unbound, and a null depth view
    // leaves drawing without a depth buffer.
    virtual void STDMETHODCALLTYPE OMSetRenderTargets(UINT NumViews,
                                                      ID3D10RenderTargetView* const* ppRenderTargetViews,
                                                      ID3D10DepthStencilView* pDepthStencilView) = 0;
    virtual void STDMETHODCALLTYPE RSSetViewports(UINT NumViewports, const D3D10_VIEWPORT* pViewports) = 0;
    virtual void STDMETHODCALLTYPE RSSetScissorRects(UINT NumRects, const D3D10_RECT* pRects) = 0;
    // Both resources must match in type and size. It returns nothing, so a mismatch is not
    // reported to the caller. Copying into a staging texture is the step before Map when reading
    // back.
    virtual void STDMETHODCALLTYPE CopyResource(ID3D10Resource* pDstResource,
                                                ID3D10Resource* pSrcResource) = 0;
    // Clears the whole view, regardless of the viewport and scissor rectangles.
    virtual void STDMETHODCALLTYPE ClearRenderTargetView(ID3D10RenderTargetView* pRenderTargetView,
                                                         const FLOAT ColorRGBA[4]) = 0;
    virtual void STDMETHODCALLTYPE ClearDepthStencilView(ID3D10DepthStencilView* pDepthStencilView,
                                                         UINT ClearFlags, FLOAT Depth, UINT8 Stencil) = 0;
    // Returns every binding and state to its default, so whatever the next draw needs must be set
    // again.
    virtual void STDMETHODCALLTYPE ClearState() = 0;
    virtual void STDMETHODCALLTYPE Flush() = 0;
    // A null pInitialData leaves the contents undefined, so the buffer must be filled before it is
    // read. An immutable buffer cannot be created that way.
    virtual HRESULT STDMETHODCALLTYPE CreateBuffer(const D3D10_BUFFER_DESC* pDesc,
                                                   const D3D10_SUBRESOURCE_DATA* pInitialData,
                                                   ID3D10Buffer** ppBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D10_TEXTURE2D_DESC* pDesc,
                                                      const D3D10_SUBRESOURCE_DATA* pInitialData,
                                                      ID3D10Texture2D** ppTexture2D) = 0;
    // A null pDesc views the whole resource in its own format; a typeless resource needs a
    // description naming the format.
    virtual HRESULT STDMETHODCALLTYPE CreateShaderResourceView(ID3D10Resource* pResource,
                                                               const D3D10_SHADER_RESOURCE_VIEW_DESC* pDesc,
                                                               ID3D10ShaderResourceView** ppSRView) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTargetView(ID3D10Resource* pResource,
                                                             const D3D10_RENDER_TARGET_VIEW_DESC* pDesc,
                                                             ID3D10RenderTargetView** ppRTView) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilView(ID3D10Resource* pResource,
                                                             const D3D10_DEPTH_STENCIL_VIEW_DESC* pDesc,
                                                             ID3D10DepthStencilView** ppDepthStencilView) = 0;
    // pShaderBytecodeWithInputSignature: a pass's D3D10_PASS_DESC::pIAInputSignature.
    virtual HRESULT STDMETHODCALLTYPE CreateInputLayout(const D3D10_INPUT_ELEMENT_DESC* pInputElementDescs,
                                                        UINT NumElements,
                                                        const void* pShaderBytecodeWithInputSignature,
                                                        SIZE_T BytecodeLength,
                                                        ID3D10InputLayout** ppInputLayout) = 0;
};

// A block of memory: the effect framework returns its error text in one.
struct ID3D10Blob : IUnknown {
    // The memory belongs to the blob, so the pointer must not be used after the last reference is
    // released.
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual SIZE_T STDMETHODCALLTYPE GetBufferSize() = 0;
};
typedef ID3D10Blob* LPD3D10BLOB;

// ---------------------------------------------------------------------------------------------
// Functions

// Only D3D10_DRIVER_TYPE_HARDWARE with the default adapter (null), no software module,
// creation flags 0 or D3D10_CREATE_DEVICE_SINGLETHREADED and D3D10_SDK_VERSION. OutputWindow
// must be a window made by CreateWindowExA.
HRESULT WINAPI D3D10CreateDeviceAndSwapChain(IDXGIAdapter* pAdapter, D3D10_DRIVER_TYPE DriverType,
                                             HMODULE Software, UINT Flags, UINT SDKVersion,
                                             DXGI_SWAP_CHAIN_DESC* pSwapChainDesc,
                                             IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice);

// A zero-filled blob of NumBytes bytes.
HRESULT WINAPI D3D10CreateBlob(SIZE_T NumBytes, LPD3D10BLOB* ppBuffer);

// Shader compile flags and signature types, then the effect framework's interfaces, as the
// real header includes them.
#include <d3d10shader.h>
#include <d3d10effect.h>
