/*
 * Decides whether this layer can carry out a set of Direct3D 10 arguments, and works out what
 * creation needs next: the completed texture description, a view's mips, the vertex attributes. A
 * check stops at its first failed condition and reports it under the call's name, so later
 * conditions may rely on earlier ones, as the mip count relies on the size limit. An input layout
 * passes through three stages joined by two vectors: read the signature, place the elements, match
 * the two. Nothing is kept between calls.
 */
#include "platform/d3d10/validation.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/common/report.h"
#include "platform/d3d10/input_signature.h"

namespace platform::gl {
namespace {

// Also bounds fullMipCount: 8192 has its top bit at position 13, so a chain has at most 14 levels.
// The message in validateTexture2D spells the limit out as text and has to change with it.
constexpr UINT kMaxTextureSize = 8192;

// OR-ing the sides keeps the top bit of the larger one, so one shift serves both: 640x480 gives
// 992, 992 >> 9 is 1 and 992 >> 10 is 0, hence 10 levels. The sides must be range-checked first:
// with bit 31 set the shift would reach 32, which C++ leaves undefined.
UINT fullMipCount(UINT width, UINT height) {
    UINT levels = 1;
    while ((width | height) >> levels) ++levels;
    return levels;
}

// The separate declaration carries the format attribute, so the compiler checks the arguments
// against the format string (parameter 2, with the variable arguments from 3). Callers that owe a
// result other than E_INVALIDARG ignore the returned one.
HRESULT refuse(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));
HRESULT refuse(const char* call, const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportErrorV(call, format, args);
    va_end(args);
    return E_INVALIDARG;
}

// --- textures -------------------------------------------------------------------------------

HRESULT validateTextureUsage(const char* call, const D3D10_TEXTURE2D_DESC& desc,
                             const TextureFormat& format) {
    // MipLevels 0 is expanded before this point, so a 4x4 staging texture that asks for the full
    // chain arrives with 3 levels and is refused.
    if (desc.Usage == D3D10_USAGE_STAGING) {
        if (desc.BindFlags != 0 || desc.CPUAccessFlags == 0 || desc.MipLevels != 1) {
            return refuse(call, "a staging texture needs CPU access, no bind flags and one mip level");
        }
        return S_OK;
    }
    if (desc.Usage == D3D10_USAGE_DEFAULT || desc.Usage == D3D10_USAGE_IMMUTABLE) {
        const UINT colourBinds = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
        // A depth format has to be bound as depth-stencil and nothing else. A colour format may
        // combine the two colour binds or have none.
        bool bindsFit =
            format.depth ? desc.BindFlags == D3D10_BIND_DEPTH_STENCIL : (desc.BindFlags & ~colourBinds) == 0;
        if (!bindsFit || desc.CPUAccessFlags != 0) {
            return refuse(call, "bind flags 0x%x or CPU access 0x%x do not fit format %s", desc.BindFlags,
                          desc.CPUAccessFlags, formatName(desc.Format));
        }
        return S_OK;
    }
    return refuse(call, "usage %d is not supported (DEFAULT, IMMUTABLE, STAGING)",
                  static_cast<int>(desc.Usage));
}

// Reads initialData as an array with one entry per mip: 9 entries for a 256x256 texture with its
// full chain. desc must already hold the real mip count, since with 0 the loop would check
// nothing.
HRESULT validateTextureData(const char* call, const D3D10_TEXTURE2D_DESC& desc,
                            const D3D10_SUBRESOURCE_DATA* initialData) {
    if (desc.Usage == D3D10_USAGE_IMMUTABLE && initialData == nullptr) {
        return refuse(call, "an immutable texture needs initial data");
    }
    if (initialData == nullptr) return S_OK;
    for (UINT mip = 0; mip < desc.MipLevels; ++mip) {
        if (initialData[mip].pSysMem == nullptr) return refuse(call, "no initial data for mip %u", mip);
    }
    return S_OK;
}

// One mip of a 2D texture made with the view's bind flag, in the texture's format (render-target
// and depth-stencil views).
template <class Desc>
HRESULT validateOutputView(const char* call, const D3D10_TEXTURE2D_DESC* texture, const Desc* desc,
                           UINT bindFlag, const char* bindName, int dimension, UINT& mip) {
    if (texture == nullptr || !(texture->BindFlags & bindFlag)) {
        return refuse(call, "the resource is not a 2D texture made with %s", bindName);
    }
    // Set before the description is looked at, because a null description is accepted and means
    // mip 0 in the texture's own format.
    mip = 0;
    if (desc == nullptr) return S_OK;
    // The dimension is compared first: Texture2D is one member of a union, and its MipSlice has a
    // meaning only for a TEXTURE2D view. DXGI_FORMAT_UNKNOWN stands for the texture's format. With
    // 4 mips, slices 0 to 3 pass.
    if (static_cast<int>(desc->ViewDimension) != dimension ||
        (desc->Format != texture->Format && desc->Format != DXGI_FORMAT_UNKNOWN) ||
        desc->Texture2D.MipSlice >= texture->MipLevels) {
        return refuse(call, "only a TEXTURE2D view of an existing mip in the texture's format");
    }
    mip = desc->Texture2D.MipSlice;
    return S_OK;
}

// --- input layouts ----------------------------------------------------------------------------

const char* const kInputLayoutCall = "ID3D10Device::CreateInputLayout";

// HLSL semantics ignore case, so "sv_position" counts as well.
bool isSystemValue(const char* semantic) { return strncasecmp(semantic, "SV_", 3) == 0; }

const char* componentTypeName(UINT componentType) {
    return componentType == 1 ? "uint" : componentType == 2 ? "int" : "float";
}

// An element of the layout with its format and its byte offset in its slot.
struct PlacedElement {
    // Points into the caller's element array, so a PlacedElement is good only as long as that
    // array. The format pointer below is copied on into VertexAttribute and has to live longer.
    const D3D10_INPUT_ELEMENT_DESC* element;
    const VertexFormat* format;
    UINT offset;
};

// The pass's input signature, as the effect framework lays it out (input_signature.h).
HRESULT readInputSignature(const void* bytes, SIZE_T length, std::vector<InputSignatureElement>& signature) {
    InputSignatureHeader header{};
    if (bytes == nullptr || length < sizeof header) return refuse(kInputLayoutCall, "no input signature");
    std::memcpy(&header, bytes, sizeof header);
    // Dividing the remaining bytes by the element size, instead of multiplying the count, keeps a
    // huge elementCount from overflowing. The subtraction cannot wrap, as length was compared with
    // the header size above. Bytes after the last element are accepted.
    if (header.magic != kInputSignatureMagic ||
        (length - sizeof header) / sizeof(InputSignatureElement) < header.elementCount) {
        return refuse(kInputLayoutCall,
                      "the signature is not a pass input signature of this effect framework");
    }
    signature.resize(header.elementCount);
    // With a count of 0 the vector's data() may be null, which memcpy does not allow even for zero
    // bytes.
    if (header.elementCount > 0) {
        std::memcpy(signature.data(), static_cast<const std::uint8_t*>(bytes) + sizeof header,
                    header.elementCount * sizeof(InputSignatureElement));
    }
    return S_OK;
}

// The index is part of the identity: TEXCOORD 0 and texcoord 0 are the same input, TEXCOORD 1 is
// another. SemanticName must not be null; placeElements checks that before it compares or stores
// an element.
bool sameSemantic(const D3D10_INPUT_ELEMENT_DESC& element, const char* name, UINT index) {
    return strcasecmp(element.SemanticName, name) == 0 && element.SemanticIndex == index;
}

// A per-instance rate of 0 is refused: VertexAttribute uses 0 to mark per-vertex data, so the two
// could not be told apart later.
bool stepRateFits(const D3D10_INPUT_ELEMENT_DESC& element) {
    if (element.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA) return element.InstanceDataStepRate != 0;
    return element.InputSlotClass == D3D10_INPUT_PER_VERTEX_DATA && element.InstanceDataStepRate == 0;
}

// Every layout element: a known format, a real slot, and its offset (appended ones follow the
// previous element of their slot).
HRESULT placeElements(const D3D10_INPUT_ELEMENT_DESC* elements, UINT count,
                      std::vector<PlacedElement>& placed) {
    // Where the next appended element of a slot starts, kept per slot so that elements of
    // different slots may alternate in the array.
    UINT slotEnd[D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT] = {};
    for (UINT i = 0; i < count; ++i) {
        const D3D10_INPUT_ELEMENT_DESC& element = elements[i];
        if (element.SemanticName == nullptr) {
            return refuse(kInputLayoutCall, "element %u has no semantic name", i);
        }
        const VertexFormat* format = vertexFormat(element.Format);
        if (format == nullptr) {
            return refuse(kInputLayoutCall, "element %u (%s%u): format %s cannot be a vertex attribute", i,
                          element.SemanticName, element.SemanticIndex, formatName(element.Format));
        }
        if (element.InputSlot >= D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT) {
            return refuse(kInputLayoutCall, "element %u: input slot %u does not exist", i, element.InputSlot);
        }
        if (!stepRateFits(element)) {
            return refuse(kInputLayoutCall, "element %u: unsupported input class or step rate", i);
        }
        // A duplicate let through here would be ignored without a word, since matchShaderInputs
        // takes the first match. The caller's limit on elements keeps this pairwise search short.
        for (const PlacedElement& other : placed) {
            if (sameSemantic(*other.element, element.SemanticName, element.SemanticIndex)) {
                return refuse(kInputLayoutCall, "semantic %s%u appears twice", element.SemanticName,
                              element.SemanticIndex);
            }
        }
        // A 12-byte element at offset 0 leaves the slot's end at 12, so an appended 8-byte element
        // gets offset 12 and moves the end to 20. An explicit offset moves the end too, even
        // backwards.
        UINT offset = element.AlignedByteOffset == D3D10_APPEND_ALIGNED_ELEMENT ? slotEnd[element.InputSlot]
                                                                                : element.AlignedByteOffset;
        slotEnd[element.InputSlot] = offset + vertexFormatSize(*format);
        placed.push_back({&element, format, offset});
    }
    return S_OK;
}

// Every input the vertex shader reads must come from the layout, as the same kind of number.
// A format with fewer components than the shader reads is fine: the missing ones read as 0
// (and w as 1), in Direct3D as in GL.
HRESULT matchShaderInputs(const std::vector<InputSignatureElement>& signature,
                          const std::vector<PlacedElement>& placed,
                          std::vector<VertexAttribute>& attributes) {
    // Walks the signature, not the layout: attributes come out in signature order, and elements
    // the shader does not read are left out without an error. A refusal midway leaves those found
    // so far in the vector.
    for (const InputSignatureElement& input : signature) {
        if (isSystemValue(input.semanticName)) continue;
        auto found = std::find_if(placed.begin(), placed.end(), [&](const PlacedElement& candidate) {
            return sameSemantic(*candidate.element, input.semanticName, input.semanticIndex);
        });
        if (found == placed.end()) {
            return refuse(kInputLayoutCall,
                          "the vertex shader reads %s%u, which the input layout does not give",
                          input.semanticName, input.semanticIndex);
        }
        bool shaderReadsInteger = input.componentType == 1 || input.componentType == 2;
        // Integer and float do not mix, and among integers the sign has to agree: a uint input fed
        // by an int format is refused. When both sides are float, the component types are not
        // compared.
        if (shaderReadsInteger != found->format->integer ||
            (found->format->integer && input.componentType != found->format->componentType)) {
            return refuse(kInputLayoutCall, "the vertex shader reads %s%u as %s, but format %s gives %s",
                          input.semanticName, input.semanticIndex, componentTypeName(input.componentType),
                          formatName(found->element->Format),
                          componentTypeName(found->format->componentType));
        }
        const D3D10_INPUT_ELEMENT_DESC& element = *found->element;
        attributes.push_back(
            {input.location, element.InputSlot, found->format, found->offset,
             element.InputSlotClass == D3D10_INPUT_PER_INSTANCE_DATA ? element.InstanceDataStepRate : 0});
    }
    return S_OK;
}

}  // namespace

HRESULT validateBuffer(const D3D10_BUFFER_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData) {
    const char* call = "ID3D10Device::CreateBuffer";
    if (desc == nullptr) return refuse(call, "no description");
    const UINT supportedBinds =
        D3D10_BIND_VERTEX_BUFFER | D3D10_BIND_INDEX_BUFFER | D3D10_BIND_CONSTANT_BUFFER;
    if (desc->ByteWidth == 0) return refuse(call, "ByteWidth is 0");
    if (desc->Usage != D3D10_USAGE_DEFAULT && desc->Usage != D3D10_USAGE_IMMUTABLE) {
        return refuse(call, "usage %d is not supported (only DEFAULT and IMMUTABLE)",
                      static_cast<int>(desc->Usage));
    }
    if (desc->CPUAccessFlags != 0 || desc->MiscFlags != 0) {
        return refuse(call, "CPU access and misc flags are not supported");
    }
    // At least one bind is needed and combinations pass: vertex with index is 0x3 and fits, while
    // D3D10_BIND_SHADER_RESOURCE, 0x8, is refused even next to a supported bit.
    if (desc->BindFlags == 0 || (desc->BindFlags & ~supportedBinds) != 0) {
        return refuse(call, "bind flags 0x%x are not supported (vertex, index, constant buffers only)",
                      desc->BindFlags);
    }
    // A DEFAULT buffer may come without initial data, but a structure that is given must point at
    // memory, whatever the usage.
    if ((initialData && initialData->pSysMem == nullptr) ||
        (desc->Usage == D3D10_USAGE_IMMUTABLE && initialData == nullptr)) {
        return refuse(call, "initial data without memory, or an immutable buffer without data");
    }
    return S_OK;
}

// completed is written before the checks and format before the last ones, so both may hold values
// of a refused texture; they count only with S_OK.
HRESULT validateTexture2D(const D3D10_TEXTURE2D_DESC* desc, const D3D10_SUBRESOURCE_DATA* initialData,
                          D3D10_TEXTURE2D_DESC& completed, const TextureFormat*& format) {
    const char* call = "ID3D10Device::CreateTexture2D";
    if (desc == nullptr) return refuse(call, "no description");
    completed = *desc;
    if (completed.Width == 0 || completed.Height == 0 || completed.Width > kMaxTextureSize ||
        completed.Height > kMaxTextureSize) {
        return refuse(call, "size %ux%u is outside 1 to 8192", completed.Width, completed.Height);
    }
    UINT fullChain = fullMipCount(completed.Width, completed.Height);
    // From here on the count is real, which the usage and data checks need. A 256x64 texture has a
    // chain of 9 levels, so 9 passes and 10 is refused.
    if (completed.MipLevels == 0) completed.MipLevels = fullChain;
    if (completed.MipLevels > fullChain) {
        return refuse(call, "%u mip levels for %ux%u", completed.MipLevels, completed.Width,
                      completed.Height);
    }
    format = textureFormat(completed.Format);
    if (format == nullptr) return refuse(call, "format %s is not supported", formatName(completed.Format));
    if (completed.ArraySize != 1 || completed.SampleDesc.Count != 1 || completed.SampleDesc.Quality != 0 ||
        completed.MiscFlags != 0) {
        return refuse(call, "texture arrays, multisampling and misc flags are not supported");
    }
    HRESULT usage = validateTextureUsage(call, completed, *format);
    if (FAILED(usage)) return usage;
    return validateTextureData(call, completed, initialData);
}

HRESULT validateRenderTargetView(const D3D10_TEXTURE2D_DESC* texture,
                                 const D3D10_RENDER_TARGET_VIEW_DESC* desc, UINT& mip) {
    return validateOutputView("ID3D10Device::CreateRenderTargetView", texture, desc, D3D10_BIND_RENDER_TARGET,
                              "D3D10_BIND_RENDER_TARGET", D3D10_RTV_DIMENSION_TEXTURE2D, mip);
}

HRESULT validateDepthStencilView(const D3D10_TEXTURE2D_DESC* texture,
                                 const D3D10_DEPTH_STENCIL_VIEW_DESC* desc, UINT& mip) {
    return validateOutputView("ID3D10Device::CreateDepthStencilView", texture, desc, D3D10_BIND_DEPTH_STENCIL,
                              "D3D10_BIND_DEPTH_STENCIL", D3D10_DSV_DIMENSION_TEXTURE2D, mip);
}

HRESULT validateShaderResourceView(const D3D10_TEXTURE2D_DESC* texture,
                                   const D3D10_SHADER_RESOURCE_VIEW_DESC* desc, UINT& firstMip,
                                   UINT& mipCount) {
    const char* call = "ID3D10Device::CreateShaderResourceView";
    if (texture == nullptr || !(texture->BindFlags & D3D10_BIND_SHADER_RESOURCE)) {
        return refuse(call, "the resource is not a 2D texture made with D3D10_BIND_SHADER_RESOURCE");
    }
    UINT levels = texture->MipLevels;
    firstMip = 0;
    mipCount = levels;
    if (desc == nullptr) return S_OK;
    // With 5 mips and first mip 2, MipLevels -1 gives a count of 3. The min keeps a first mip past
    // the end from wrapping: first mip 7 gives 0, and is refused below.
    firstMip = desc->Texture2D.MostDetailedMip;
    // MipLevels -1: every mip from the first on.
    mipCount = desc->Texture2D.MipLevels == static_cast<UINT>(-1) ? levels - std::min(firstMip, levels)
                                                                  : desc->Texture2D.MipLevels;
    // firstMip >= levels comes before levels - firstMip, so the subtraction cannot wrap. Comparing
    // the count with what remains also avoids the overflow that first plus count could have.
    if (desc->ViewDimension != D3D10_SRV_DIMENSION_TEXTURE2D ||
        (desc->Format != texture->Format && desc->Format != DXGI_FORMAT_UNKNOWN) || firstMip >= levels ||
        mipCount == 0 || mipCount > levels - firstMip) {
        return refuse(call, "only a TEXTURE2D view of existing mips in the texture's format");
    }
    return S_OK;
}

HRESULT validateInputLayout(const D3D10_INPUT_ELEMENT_DESC* elements, UINT elementCount,
                            const void* signatureBytes, SIZE_T signatureLength,
                            std::vector<VertexAttribute>& attributes) {
    // Cleared first, so that an early refusal does not leave an earlier layout's attributes with
    // the caller.
    attributes.clear();
    if (elementCount == 0 || elementCount > D3D10_IA_VERTEX_INPUT_RESOURCE_SLOT_COUNT ||
        elements == nullptr) {
        return refuse(kInputLayoutCall, "%u elements (1 to 16 are allowed)", elementCount);
    }
    std::vector<InputSignatureElement> signature;
    std::vector<PlacedElement> placed;
    HRESULT result = readInputSignature(signatureBytes, signatureLength, signature);
    // Matching needs the results of both earlier stages, so a stage runs only after success and
    // result carries the first failure out.
    if (SUCCEEDED(result)) result = placeElements(elements, elementCount, placed);
    if (SUCCEEDED(result)) result = matchShaderInputs(signature, placed, attributes);
    return result;
}

// Returns a bool because CopyResource itself has no result to hand back. An immutable source
// passes, as a copy only reads it.
bool validateTextureCopy(const D3D10_TEXTURE2D_DESC& dst, bool dstMapped, const D3D10_TEXTURE2D_DESC& src,
                         bool srcMapped) {
    const char* call = "ID3D10Device::CopyResource";
    if (dst.Width != src.Width || dst.Height != src.Height || dst.MipLevels != src.MipLevels ||
        dst.Format != src.Format) {
        refuse(call, "the textures differ in size, mip count or format (%ux%u %s, %ux%u %s)", dst.Width,
               dst.Height, formatName(dst.Format), src.Width, src.Height, formatName(src.Format));
        return false;
    }
    if (dst.Usage == D3D10_USAGE_IMMUTABLE) {
        refuse(call, "the destination is immutable");
        return false;
    }
    if (dstMapped || srcMapped) {
        refuse(call, "a mapped texture cannot be copied");
        return false;
    }
    return true;
}

HRESULT validateDeviceAndSwapChain(IDXGIAdapter* adapter, D3D10_DRIVER_TYPE driverType, HMODULE software,
                                   UINT flags, UINT sdkVersion, const DXGI_SWAP_CHAIN_DESC* desc,
                                   IDXGISwapChain** ppSwapChain, ID3D10Device** ppDevice) {
    const char* call = "D3D10CreateDeviceAndSwapChain";
    if (driverType != D3D10_DRIVER_TYPE_HARDWARE) {
        refuse(call, "driver type %d is not supported (only D3D10_DRIVER_TYPE_HARDWARE)",
               static_cast<int>(driverType));
        // refuse served for its message only. Driver types that Direct3D defines but this layer
        // lacks give DXGI_ERROR_UNSUPPORTED; a value outside the enumeration gives E_INVALIDARG.
        return driverType == D3D10_DRIVER_TYPE_REFERENCE || driverType == D3D10_DRIVER_TYPE_NULL ||
                       driverType == D3D10_DRIVER_TYPE_SOFTWARE || driverType == D3D10_DRIVER_TYPE_WARP
                   ? DXGI_ERROR_UNSUPPORTED
                   : E_INVALIDARG;
    }
    if (adapter != nullptr || software != nullptr) {
        return refuse(call, "only the default adapter (null) and no software module are supported");
    }
    if ((flags & ~static_cast<UINT>(D3D10_CREATE_DEVICE_SINGLETHREADED)) != 0) {
        return refuse(call, "creation flags 0x%x are not supported (0 or SINGLETHREADED)", flags);
    }
    if (sdkVersion != D3D10_SDK_VERSION) {
        return refuse(call, "SDK version %u, this layer is D3D10_SDK_VERSION %d", sdkVersion,
                      D3D10_SDK_VERSION);
    }
    // Has to pass before validateSwapChain, which takes the description by reference.
    if (desc == nullptr || ppSwapChain == nullptr || ppDevice == nullptr) {
        return refuse(call, "the description and both out-pointers are needed");
    }
    return S_OK;
}

// Failures here give DXGI_ERROR_INVALID_CALL, so the E_INVALIDARG from refuse is dropped. The
// buffer count has no upper limit.
HRESULT validateSwapChain(const DXGI_SWAP_CHAIN_DESC& desc) {
    const char* call = "D3D10CreateDeviceAndSwapChain";
    if (desc.BufferCount == 0 || desc.SampleDesc.Count != 1 || desc.SampleDesc.Quality != 0 ||
        !desc.Windowed || desc.SwapEffect != DXGI_SWAP_EFFECT_DISCARD) {
        refuse(call,
               "supported: one or more buffers, no multisampling, windowed, "
               "DXGI_SWAP_EFFECT_DISCARD");
        return DXGI_ERROR_INVALID_CALL;
    }
    DXGI_FORMAT format = desc.BufferDesc.Format;
    // The formats are compared exactly, so the _SRGB variants are refused.
    if (format != DXGI_FORMAT_R16G16B16A16_FLOAT && format != DXGI_FORMAT_R8G8B8A8_UNORM &&
        format != DXGI_FORMAT_B8G8R8A8_UNORM && format != DXGI_FORMAT_R32G32B32A32_FLOAT) {
        refuse(call, "back-buffer format %s is not supported", formatName(format));
        return DXGI_ERROR_INVALID_CALL;
    }
    return S_OK;
}

}  // namespace platform::gl
