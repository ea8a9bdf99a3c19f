// The device's argument checks on their own: no window, no GL context. Each refusal returns
// the result Direct3D gives and says why in one line naming the call; accepted arguments are
// silent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_fixture.h"  // inputSignature
#include "platform/d3d10/validation.h"

namespace d3d10test {
namespace {

using namespace platform::gl;

// Runs the device's validators through tables of rows, each row pairing a deferred call with the
// HRESULT and the stderr text it must give. One parameterised test body runs all the tables, so
// the rule for silence and one-line messages is written once. Small builders make descriptors with
// plain defaults, and check helpers pass them on and throw the validators' outputs away. Those
// outputs, such as completed mip counts, view ranges and vertex attributes, are compared in
// separate tests that call the validators directly. The rows share a few constant descriptors,
// which a row copies before changing.
struct CheckCase {
    const char* name;
    // Kept as a callable so that the validator runs inside the test body, while stderr is being
    // captured, and not when the table is built.
    std::function<HRESULT()> check;
    HRESULT expected;
    const char* message;  // a part of the line said; "" for none
};

// One fixture serves all the tables below. The instantiation prefix becomes part of the test name,
// so two tables may both have a row called "dynamic", but within one table the names must differ.
class ValidationTest : public ::testing::TestWithParam<CheckCase> {};

// The captured text is fetched before the first expectation, so a failure report from GoogleTest
// cannot end up in the text under test.
TEST_P(ValidationTest, ReturnsAndSays) {
    const CheckCase& c = GetParam();
    // GoogleTest allows one stderr capture at a time, and it lasts until GetCapturedStderr ends
    // it. Nothing may return between the two calls, or the next row would start a second capture.
    testing::internal::CaptureStderr();
    HRESULT result = c.check();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.expected);
    // Silence needs its own branch: searching for an empty string succeeds in any text, so the
    // search below would let an accepted call print whatever it liked.
    if (*c.message == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // The first newline must also be the last character: "abc\n" has size 4 and its newline at
        // 3. Two lines fail because the first newline comes too early, and a line without a
        // newline fails because find gives npos. For empty output both sides would be npos, so it
        // is the search above that catches a missing message.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so row names must
// keep to these.
std::string caseName(const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; }

// --- buffers ---------------------------------------------------------------------------------

D3D10_BUFFER_DESC buffer(UINT bytes, D3D10_USAGE usage, UINT bind, UINT cpu = 0) {
    // Positional initialisation in the order of D3D10_BUFFER_DESC: size, usage, bind flags, CPU
    // access, and misc flags fixed at 0.
    return {bytes, usage, bind, cpu, 0};
}

// Separates two cases: withData false hands over no data structure at all, while withData true
// with a null memory hands over a structure that points nowhere. The default memory is a five-byte
// literal although a row describes 48 bytes, so the helper counts on the validator looking at the
// pointer and not reading through it.
HRESULT checkBuffer(D3D10_BUFFER_DESC desc, bool withData, const void* memory = "data") {
    D3D10_SUBRESOURCE_DATA data{memory, 0, 0};
    return validateBuffer(&desc, withData ? &data : nullptr);
}

// The first row is the accepted baseline. The numbers in the expected texts are the raw flag and
// enum values, for example 0x8 for D3D10_BIND_SHADER_RESOURCE.
INSTANTIATE_TEST_SUITE_P(
    Buffer, ValidationTest,
    ::testing::Values(
        CheckCase{"vertex_buffer",
                  [] { return checkBuffer(buffer(48, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER), true); },
                  S_OK, ""},
        CheckCase{"no_description", [] { return validateBuffer(nullptr, nullptr); }, E_INVALIDARG,
                  "CreateBuffer: no description"},
        CheckCase{"empty",
                  [] { return checkBuffer(buffer(0, D3D10_USAGE_DEFAULT, D3D10_BIND_INDEX_BUFFER), false); },
                  E_INVALIDARG, "ByteWidth is 0"},
        CheckCase{"dynamic",
                  [] {
                      // CPU write access is the usual partner of dynamic usage, yet the line must
                      // name the usage (D3D10_USAGE_DYNAMIC is 2). A check that complained only
                      // about CPU access would fail this row.
                      return checkBuffer(
                          buffer(16, D3D10_USAGE_DYNAMIC, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_WRITE),
                          false);
                  },
                  E_INVALIDARG, "usage 2"},
        CheckCase{"cpu_access",
                  [] {
                      return checkBuffer(
                          buffer(16, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, D3D10_CPU_ACCESS_READ),
                          false);
                  },
                  E_INVALIDARG, "CPU access"},
        CheckCase{"no_bind_flags", [] { return checkBuffer(buffer(16, D3D10_USAGE_DEFAULT, 0), false); },
                  E_INVALIDARG, "bind flags 0x0"},
        CheckCase{
            "shader_resource_buffer",
            [] { return checkBuffer(buffer(16, D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE), false); },
            E_INVALIDARG, "bind flags 0x8"},
        CheckCase{
            "immutable_without_data",
            [] { return checkBuffer(buffer(16, D3D10_USAGE_IMMUTABLE, D3D10_BIND_CONSTANT_BUFFER), false); },
            E_INVALIDARG, "immutable buffer without data"},
        CheckCase{"data_without_memory",
                  [] {
                      // The data structure exists but its pSysMem is null, which is a different
                      // refusal from the immutable row above, where there is no structure.
                      return checkBuffer(buffer(16, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER), true,
                                         nullptr);
                  },
                  E_INVALIDARG, "initial data without memory"}),
    caseName);

// --- textures --------------------------------------------------------------------------------

D3D10_TEXTURE2D_DESC texture(UINT width, UINT height, UINT mips, DXGI_FORMAT format, D3D10_USAGE usage,
                             UINT bind, UINT cpu = 0) {
    // Array size 1 and a sample count of 1 with quality 0 are fixed here, so a row that tests
    // arrays or multisampling has to change the finished descriptor.
    return {width, height, mips, 1, format, {1, 0}, usage, bind, cpu, 0};
}

// Drops the completed descriptor and the format that the validator hands back;
// ZeroMipLevelsMeanTheFullChain checks those. Data, when given, must point to one entry per mip
// level, since the validator looks at the entries by mip.
HRESULT checkTexture(D3D10_TEXTURE2D_DESC desc, const D3D10_SUBRESOURCE_DATA* data = nullptr) {
    D3D10_TEXTURE2D_DESC completed{};
    const TextureFormat* format = nullptr;
    return validateTexture2D(&desc, data, completed, format);
}

// An accepted 64x32 render target with one mip. The array, multisampled and copy rows start from
// copies of it, so changing it here changes what they test.
const D3D10_TEXTURE2D_DESC kTarget = texture(64, 32, 1, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D10_USAGE_DEFAULT,
                                             D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);

// The first two rows show an accepted default texture and an accepted staging texture. Most
// refusals below differ from one of these shapes in a single property, which ties the message to
// its cause.
INSTANTIATE_TEST_SUITE_P(
    Texture2D, ValidationTest,
    ::testing::Values(
        CheckCase{"render_target", [] { return checkTexture(kTarget); }, S_OK, ""},
        CheckCase{"staging_read_back",
                  [] {
                      // The accepted staging shape: no bind flags, one mip and CPU read access.
                      // The rows bound_staging and staging_mip_chain each change one of these and
                      // must be refused.
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, 0,
                                                  D3D10_CPU_ACCESS_READ));
                  },
                  S_OK, ""},
        CheckCase{"zero_width",
                  [] {
                      // The expected "0x4" is width 0 by height 4, not a hexadecimal number.
                      return checkTexture(texture(0, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "size 0x4 is outside 1 to 8192"},
        CheckCase{"too_wide",
                  [] {
                      // 8193 is one past the upper limit of 8192 that the zero_width row expects
                      // in its message.
                      return checkTexture(texture(8193, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "size 8193x4"},
        CheckCase{"too_many_mips",
                  [] {
                      // A full chain for 8x4 is 8x4, 4x2, 2x1 and 1x1, four levels, so 5 is the
                      // smallest count that must be refused.
                      return checkTexture(texture(8, 4, 5, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "5 mip levels for 8x4"},
        CheckCase{"unknown_format",
                  [] {
                      // The same format is accepted for POSITION in the input layout rows, so
                      // being known as a vertex format must not make it valid for a texture.
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R32G32B32_FLOAT, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "format R32G32B32_FLOAT is not supported"},
        CheckCase{"array",
                  [] {
                      D3D10_TEXTURE2D_DESC d = kTarget;
                      d.ArraySize = 2;
                      return checkTexture(d);
                  },
                  E_INVALIDARG, "texture arrays"},
        CheckCase{"multisampled",
                  [] {
                      D3D10_TEXTURE2D_DESC d = kTarget;
                      d.SampleDesc.Count = 4;
                      return checkTexture(d);
                  },
                  E_INVALIDARG, "multisampling"},
        CheckCase{"bound_staging",
                  [] {
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING,
                                                  D3D10_BIND_SHADER_RESOURCE, D3D10_CPU_ACCESS_READ));
                  },
                  E_INVALIDARG, "staging texture needs"},
        CheckCase{"staging_mip_chain",
                  [] {
                      return checkTexture(texture(4, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_STAGING, 0,
                                                  D3D10_CPU_ACCESS_READ));
                  },
                  E_INVALIDARG, "one mip level"},
        CheckCase{"sampled_depth",
                  [] {
                      // D32_FLOAT with the depth-stencil flag alone is accepted (see kDepth);
                      // adding the shader-resource flag is what makes the combination unfit.
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_D32_FLOAT, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_DEPTH_STENCIL | D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "do not fit format D32_FLOAT"},
        CheckCase{"colour_as_depth",
                  [] {
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_DEPTH_STENCIL));
                  },
                  E_INVALIDARG, "do not fit format R8G8B8A8_UNORM"},
        CheckCase{"dynamic",
                  [] {
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DYNAMIC,
                                                  D3D10_BIND_SHADER_RESOURCE, D3D10_CPU_ACCESS_WRITE));
                  },
                  E_INVALIDARG, "usage 2 is not supported"},
        CheckCase{"immutable_without_data",
                  [] {
                      // The helper's data argument is left at its default of null, which is what
                      // an immutable texture may not have, as nothing can fill it later.
                      return checkTexture(texture(4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_IMMUTABLE,
                                                  D3D10_BIND_SHADER_RESOURCE));
                  },
                  E_INVALIDARG, "immutable texture needs initial data"},
        CheckCase{"mip_without_data",
                  [] {
                      // Two entries for two mips: level 0 has 4 texels of 4 bytes per row, hence
                      // pitch 16, and level 1 has 2, hence pitch 8. Only the second pointer is
                      // null, so the validator must look past the first entry, and the mip in the
                      // message counts from 0.
                      static const unsigned char texels[64] = {};
                      D3D10_SUBRESOURCE_DATA data[2] = {{texels, 16, 0}, {nullptr, 8, 0}};
                      return checkTexture(texture(4, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                                  D3D10_BIND_SHADER_RESOURCE),
                                          data);
                  },
                  E_INVALIDARG, "no initial data for mip 1"}),
    caseName);

// Covers what the table cannot see: the descriptor with its mip count filled in and the format
// entry found for it.
TEST(TextureValidation, ZeroMipLevelsMeanTheFullChain) {
    // The larger side sets the length, halving and rounding down to 1. 256x64 needs 9 levels
    // although 64 alone would need 7; 800 goes 800, 400, 200, 100, 50, 25, 12, 6, 3, 1, which is
    // 10; 5x3 goes 5x3, 2x1, 1x1, which is 3.
    const struct { UINT width, height, mips; } cases[] = {{1, 1, 1}, {256, 64, 9}, {800, 800, 10}, {5, 3, 3}};
    for (const auto& c : cases) {
        D3D10_TEXTURE2D_DESC desc = texture(c.width, c.height, 0, DXGI_FORMAT_R8G8B8A8_UNORM,
                                            D3D10_USAGE_DEFAULT, D3D10_BIND_SHADER_RESOURCE);
        D3D10_TEXTURE2D_DESC completed{};
        const TextureFormat* format = nullptr;
        ASSERT_EQ(validateTexture2D(&desc, nullptr, completed, format), S_OK);
        EXPECT_EQ(completed.MipLevels, c.mips) << c.width << "x" << c.height;
        // Must stop the test on failure, because the next line reads through the pointer.
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->dxgi, DXGI_FORMAT_R8G8B8A8_UNORM);
    }
}

// --- views -----------------------------------------------------------------------------------

const D3D10_TEXTURE2D_DESC kMipped = texture(64, 64, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_USAGE_DEFAULT,
                                             D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE);
// Has the depth-stencil flag and neither of the other two, so it is the accepted case for a depth
// view and the refused one for render-target and shader-resource views.
const D3D10_TEXTURE2D_DESC kDepth =
    texture(64, 64, 1, DXGI_FORMAT_D32_FLOAT, D3D10_USAGE_DEFAULT, D3D10_BIND_DEPTH_STENCIL);

// A null texture stands for a resource that is not a 2D texture, and a null desc asks for the
// default view. The resulting mip is dropped here and checked in GivesTheMipsTheViewSees.
HRESULT checkRenderTarget(const D3D10_TEXTURE2D_DESC* tex, const D3D10_RENDER_TARGET_VIEW_DESC* desc) {
    UINT mip = 99;
    return validateRenderTargetView(tex, desc, mip);
}

// Tests a range of mips against kMipped's four levels. First 1 with count -1 means the rest of the
// chain; first 4 is past the end; 2 with 3 would reach level 4, which does not exist; and count 0
// is refused. The -1 has to be told apart before any addition, since as a UINT 1 + 0xFFFFFFFF
// wraps to 0. The default DXGI_FORMAT_UNKNOWN takes the texture's own format.
HRESULT checkShaderResource(UINT first, UINT count, DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN) {
    D3D10_SHADER_RESOURCE_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MostDetailedMip = first;
    desc.Texture2D.MipLevels = count;
    UINT firstMip = 0, mipCount = 0;
    return validateShaderResourceView(&kMipped, &desc, firstMip, mipCount);
}

// The dimension has to be set, because the zeroed value means an unknown dimension. Callers keep
// the result in a local, as the validator takes its address.
D3D10_RENDER_TARGET_VIEW_DESC renderTargetDesc(DXGI_FORMAT format, UINT mip) {
    D3D10_RENDER_TARGET_VIEW_DESC desc{};
    desc.Format = format;
    desc.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
    desc.Texture2D.MipSlice = mip;
    return desc;
}

INSTANTIATE_TEST_SUITE_P(
    Views, ValidationTest,
    ::testing::Values(
        CheckCase{"render_target_whole", [] { return checkRenderTarget(&kMipped, nullptr); }, S_OK, ""},
        CheckCase{"render_target_last_mip",
                  [] {
                      // kMipped has levels 0 to 3, so 3 is the last valid slice, and the row
                      // render_target_missing_mip uses 4, the first invalid one.
                      auto d = renderTargetDesc(DXGI_FORMAT_UNKNOWN, 3);
                      return checkRenderTarget(&kMipped, &d);
                  },
                  S_OK, ""},
        CheckCase{
            "render_target_of_a_buffer", [] { return checkRenderTarget(nullptr, nullptr); }, E_INVALIDARG,
            "CreateRenderTargetView: the resource is not a 2D texture made with D3D10_BIND_RENDER_TARGET"},
        CheckCase{"render_target_of_depth", [] { return checkRenderTarget(&kDepth, nullptr); }, E_INVALIDARG,
                  "D3D10_BIND_RENDER_TARGET"},
        CheckCase{"render_target_missing_mip",
                  [] {
                      auto d = renderTargetDesc(DXGI_FORMAT_UNKNOWN, 4);
                      return checkRenderTarget(&kMipped, &d);
                  },
                  E_INVALIDARG, "existing mip"},
        CheckCase{"render_target_other_format",
                  [] {
                      // The texture is R8G8B8A8_UNORM. A view may leave the format unknown or
                      // repeat the texture's, but may not reinterpret it.
                      auto d = renderTargetDesc(DXGI_FORMAT_R32_FLOAT, 0);
                      return checkRenderTarget(&kMipped, &d);
                  },
                  E_INVALIDARG, "in the texture's format"},
        CheckCase{
            "depth_of_colour",
            [] {
                UINT mip = 0;
                return validateDepthStencilView(&kMipped, nullptr, mip);
            },
            E_INVALIDARG,
            "CreateDepthStencilView: the resource is not a 2D texture made with D3D10_BIND_DEPTH_STENCIL"},
        CheckCase{"depth",
                  [] {
                      UINT mip = 0;
                      return validateDepthStencilView(&kDepth, nullptr, mip);
                  },
                  S_OK, ""},
        CheckCase{"shader_resource_rest_of_chain",
                  [] { return checkShaderResource(1, static_cast<UINT>(-1)); }, S_OK, ""},
        CheckCase{"shader_resource_first_past_end", [] { return checkShaderResource(4, 1); }, E_INVALIDARG,
                  "existing mips"},
        CheckCase{"shader_resource_too_many", [] { return checkShaderResource(2, 3); }, E_INVALIDARG,
                  "existing mips"},
        CheckCase{"shader_resource_no_mips", [] { return checkShaderResource(0, 0); }, E_INVALIDARG,
                  "existing mips"},
        CheckCase{"shader_resource_other_format",
                  [] { return checkShaderResource(0, 1, DXGI_FORMAT_R16G16_FLOAT); }, E_INVALIDARG,
                  "texture's format"},
        CheckCase{"shader_resource_of_depth",
                  [] {
                      // The outputs can start unset because this row expects a refusal and does
                      // not read them.
                      UINT f, n;
                      return validateShaderResourceView(&kDepth, nullptr, f, n);
                  },
                  E_INVALIDARG, "D3D10_BIND_SHADER_RESOURCE"}),
    caseName);

// The same output variables are reused from call to call, so each expected value differs from the
// one left by the call before. A validator that succeeded without writing its outputs would be
// noticed.
TEST(ViewValidation, GivesTheMipsTheViewSees) {
    // 99 is no level of the four-mip texture, so it cannot pass for a result.
    UINT mip = 99;
    D3D10_RENDER_TARGET_VIEW_DESC desc = renderTargetDesc(DXGI_FORMAT_R8G8B8A8_UNORM, 2);
    ASSERT_EQ(validateRenderTargetView(&kMipped, &desc, mip), S_OK);
    EXPECT_EQ(mip, 2u);
    // Without a descriptor the view sees level 0; the variable still holds 2 from the call above.
    ASSERT_EQ(validateRenderTargetView(&kMipped, nullptr, mip), S_OK);
    EXPECT_EQ(mip, 0u);

    D3D10_SHADER_RESOURCE_VIEW_DESC view{};
    view.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MostDetailedMip = 1;
    // The special count must come back resolved: four levels less the first one skipped gives 3.
    view.Texture2D.MipLevels = static_cast<UINT>(-1);
    UINT first = 0, count = 0;
    ASSERT_EQ(validateShaderResourceView(&kMipped, &view, first, count), S_OK);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(validateShaderResourceView(&kMipped, nullptr, first, count), S_OK);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 4u);
}

// --- input layouts ---------------------------------------------------------------------------

// The shader reads POSITION (float3) at location 0, COLOR (float4) at 1 and SV_VertexID.
std::vector<unsigned char> shaderSignature() {
    // The fields are semantic name, semantic index, component count, component type (3 for float,
    // 1 for uint) and location. The layouts below are accepted without an element for SV_VertexID,
    // so the validator must not demand system values from the vertex buffers.
    return inputSignature({{"POSITION", 0, 3, 3, 0}, {"COLOR", 0, 4, 3, 1}, {"SV_VertexID", 0, 1, 1, 7}});
}

// Fixes semantic index 0 and per-vertex data with step rate 0. The descriptor keeps the caller's
// pointer to the name, so the text must outlive it; the rows pass string literals or null.
D3D10_INPUT_ELEMENT_DESC element(const char* semantic, DXGI_FORMAT format, UINT offset, UINT slot = 0) {
    return {semantic, 0, format, slot, offset, D3D10_INPUT_PER_VERTEX_DATA, 0};
}

// An empty vector gives size 0 and possibly a null data pointer, which is how the rows without
// elements or signature are made. The attributes are dropped here and checked in the test after
// the table.
HRESULT checkLayout(std::vector<D3D10_INPUT_ELEMENT_DESC> elements,
                    std::vector<unsigned char> signature = shaderSignature()) {
    std::vector<VertexAttribute> attributes;
    return validateInputLayout(elements.data(), static_cast<UINT>(elements.size()), signature.data(),
                               signature.size(), attributes);
}

const D3D10_INPUT_ELEMENT_DESC kPosition = element("POSITION", DXGI_FORMAT_R32G32B32_FLOAT, 0);
// The append offset places the colour right after the previous element of the same slot, which is
// byte 12 when it follows kPosition's three floats.
const D3D10_INPUT_ELEMENT_DESC kColor =
    element("COLOR", DXGI_FORMAT_R32G32B32A32_FLOAT, D3D10_APPEND_ALIGNED_ELEMENT);

INSTANTIATE_TEST_SUITE_P(
    InputLayout, ValidationTest,
    ::testing::Values(
        CheckCase{"position_and_colour",
                  [] {
                      return checkLayout({kPosition, kColor});
                  },
                  S_OK, ""},
        CheckCase{"lower_case_semantic",
                  [] {
                      // Semantic names must match without regard to case; the signature says
                      // POSITION.
                      return checkLayout({element("position", DXGI_FORMAT_R32G32B32_FLOAT, 0), kColor});
                  },
                  S_OK, ""},
        CheckCase{"fewer_components_than_read",
                  [] {
                      // Two floats for an input that reads three are allowed, since vertex fetch
                      // fills absent components with defaults.
                      return checkLayout({element("POSITION", DXGI_FORMAT_R32G32_FLOAT, 0), kColor});
                  },
                  S_OK, ""},
        CheckCase{"no_elements", [] { return checkLayout({}); }, E_INVALIDARG,
                  "0 elements (1 to 16 are allowed)"},
        CheckCase{"no_signature",
                  [] {
                      // The second pair of braces is an explicit empty signature; leaving it out
                      // would bring in the default one.
                      return checkLayout({kPosition, kColor}, {});
                  },
                  E_INVALIDARG, "no input signature"},
        CheckCase{"foreign_signature",
                  [] {
                      // One flipped bit in the first byte is enough to make the data
                      // unrecognisable as a signature.
                      auto s = shaderSignature();
                      s[0] ^= 1;
                      return checkLayout({kPosition, kColor}, s);
                  },
                  E_INVALIDARG, "not a pass input signature"},
        CheckCase{"short_signature",
                  [] {
                      // Cutting off the last byte leaves the beginning intact, so the validator
                      // has to compare the size with the contents instead of reading past the end.
                      auto s = shaderSignature();
                      s.resize(s.size() - 1);
                      return checkLayout({kPosition, kColor}, s);
                  },
                  E_INVALIDARG, "not a pass input signature"},
        CheckCase{"no_semantic_name",
                  [] { return checkLayout({element(nullptr, DXGI_FORMAT_R32_FLOAT, 0)}); }, E_INVALIDARG,
                  "element 0 has no semantic name"},
        CheckCase{"index_format",
                  [] {
                      return checkLayout({kPosition, element("COLOR", DXGI_FORMAT_R16_UINT, 12)});
                  },
                  E_INVALIDARG, "element 1 (COLOR0): format R16_UINT cannot be a vertex attribute"},
        CheckCase{
            "slot_16",
            [] {
                // Slots run from 0 to 15, so 16 is the first that does not exist.
                return checkLayout({kPosition, element("COLOR", DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16)});
            },
            E_INVALIDARG, "input slot 16 does not exist"},
        CheckCase{"instance_step_0",
                  [] {
                      // Per-instance data keeps kColor's step rate of 0 and is refused. The
                      // reverse, per-vertex data with a rate of 1, is refused in the next row;
                      // per-instance data with rate 2 is accepted in the test after the table.
                      auto c = kColor;
                      c.InputSlotClass = D3D10_INPUT_PER_INSTANCE_DATA;
                      return checkLayout({kPosition, c});
                  },
                  E_INVALIDARG, "element 1: unsupported input class or step rate"},
        CheckCase{"vertex_step_1",
                  [] {
                      auto c = kColor;
                      c.InstanceDataStepRate = 1;
                      return checkLayout({kPosition, c});
                  },
                  E_INVALIDARG, "unsupported input class"},
        CheckCase{"twice",
                  [] {
                      return checkLayout({kPosition, kColor, kPosition});
                  },
                  E_INVALIDARG, "semantic POSITION0 appears twice"},
        CheckCase{"colour_missing", [] { return checkLayout({kPosition}); }, E_INVALIDARG,
                  "the vertex shader reads COLOR0, which the input layout does not give"},
        CheckCase{"integer_for_float",
                  [] {
                      // The format itself is allowed for attributes, unlike R16_UINT above. What
                      // fails is the match with the shader, which reads COLOR as float.
                      return checkLayout({kPosition, element("COLOR", DXGI_FORMAT_R8G8B8A8_UINT, 12)});
                  },
                  E_INVALIDARG, "reads COLOR0 as float, but format R8G8B8A8_UINT gives uint"},
        CheckCase{"sint_for_uint",
                  [] {
                      // Brings its own signature with a single uint input, to show that signedness
                      // counts as well as integer against float.
                      return checkLayout({element("INDEX", DXGI_FORMAT_R32_SINT, 0)},
                                         inputSignature({{"INDEX", 0, 1, 1, 0}}));
                  },
                  E_INVALIDARG, "reads INDEX0 as uint, but format R32_SINT gives int"}),
    caseName);

// The elements and the signature list the semantics in opposite orders, with locations 4, 2 and 0,
// so a result taken from element order or numbered by position would not match.
TEST(InputLayoutValidation, AttributesTakeTheSignaturesLocationsAndAppendedOffsets) {
    // TEXCOORD stands between POSITION and COLOR but uses slot 3. Appended offsets must therefore
    // be kept per slot: COLOR lands at 12 in slot 0, not at 16 as it would if TEXCOORD's 4 bytes
    // were counted.
    std::vector<D3D10_INPUT_ELEMENT_DESC> elements = {
        kPosition, element("TEXCOORD", DXGI_FORMAT_R16G16_FLOAT, 0, 3), kColor};
    elements[1].InputSlotClass = D3D10_INPUT_PER_INSTANCE_DATA;
    elements[1].InstanceDataStepRate = 2;
    std::vector<unsigned char> signature =
        inputSignature({{"COLOR", 0, 4, 3, 4}, {"TEXCOORD", 0, 2, 3, 2}, {"POSITION", 0, 3, 3, 0}});
    std::vector<VertexAttribute> attributes;
    ASSERT_EQ(validateInputLayout(elements.data(), 3, signature.data(), signature.size(), attributes), S_OK);
    // Guards the indexing below, which would run past the end if fewer attributes came back.
    ASSERT_EQ(attributes.size(), 3u);
    // In the signature's order: COLOR follows POSITION's 12 bytes in slot 0.
    EXPECT_EQ(attributes[0].location, 4u);
    EXPECT_EQ(attributes[0].slot, 0u);
    EXPECT_EQ(attributes[0].offset, 12u);
    EXPECT_EQ(attributes[0].format->dxgi, DXGI_FORMAT_R32G32B32A32_FLOAT);
    EXPECT_EQ(attributes[0].instanceStepRate, 0u);
    EXPECT_EQ(attributes[1].location, 2u);
    EXPECT_EQ(attributes[1].slot, 3u);
    EXPECT_EQ(attributes[1].offset, 0u);
    EXPECT_EQ(attributes[1].instanceStepRate, 2u);
    EXPECT_EQ(attributes[2].location, 0u);
    EXPECT_EQ(attributes[2].offset, 0u);
}

// --- copies, device and swap chain -----------------------------------------------------------

bool copy(D3D10_TEXTURE2D_DESC dst, D3D10_TEXTURE2D_DESC src, bool dstMapped = false,
          bool srcMapped = false) {
    // The validator takes each texture together with its mapped flag, while this helper puts both
    // flags last so that rows can omit them.
    return validateTextureCopy(dst, dstMapped, src, srcMapped);
}

// The copy check answers with a bool. The HRESULT is made up here only to fit the table, so
// E_INVALIDARG in the copy rows is not the validator's own result.
HRESULT asResult(bool ok) { return ok ? S_OK : E_INVALIDARG; }

// The swap chain descriptor is all zeros, yet the hardware row must succeed: this check covers the
// call's arguments, and the descriptor's contents are judged separately by validateSwapChain.
HRESULT checkDevice(D3D10_DRIVER_TYPE type, UINT flags = 0, UINT sdk = D3D10_SDK_VERSION,
                    IDXGIAdapter* adapter = nullptr) {
    DXGI_SWAP_CHAIN_DESC desc{};
    IDXGISwapChain* swapChain = nullptr;
    ID3D10Device* device = nullptr;
    return validateDeviceAndSwapChain(adapter, type, nullptr, flags, sdk, &desc, &swapChain, &device);
}

// Buffer size and window stay zero, and the swap_chain row is still accepted, so the validator
// must not refuse them. Rows vary only the format, sample count and windowed flag.
DXGI_SWAP_CHAIN_DESC swapChain(DXGI_FORMAT format, UINT samples = 1, BOOL windowed = TRUE) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferCount = 1;
    desc.BufferDesc.Format = format;
    desc.SampleDesc = {samples, 0};
    desc.Windowed = windowed;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    return desc;
}

// The refusals here do not share one result: the reference driver gives DXGI_ERROR_UNSUPPORTED, an
// unknown driver value gives E_INVALIDARG, and a bad swap chain descriptor gives
// DXGI_ERROR_INVALID_CALL.
INSTANTIATE_TEST_SUITE_P(
    CopyDeviceSwapChain, ValidationTest,
    ::testing::Values(
        CheckCase{"copy_same", [] { return asResult(copy(kTarget, kTarget)); }, S_OK, ""},
        CheckCase{
            "copy_other_size",
            [] {
                // Halving the copied width makes the destination 32x32 against a 64x32 source. The
                // expected text fixes the order in the message, destination first.
                auto d = kTarget;
                d.Width = 32;
                return asResult(copy(d, kTarget));
            },
            E_INVALIDARG,
            "CopyResource: the textures differ in size, mip count or format (32x32 R16G16B16A16_FLOAT, 64x32 R16G16B16A16_FLOAT)"},
        CheckCase{"copy_into_immutable",
                  [] {
                      // Only the destination is made immutable, while size, mips and format still
                      // match, so the refusal can come from the usage alone.
                      auto d = kTarget;
                      d.Usage = D3D10_USAGE_IMMUTABLE;
                      return asResult(copy(d, kTarget));
                  },
                  E_INVALIDARG, "the destination is immutable"},
        CheckCase{"copy_mapped", [] { return asResult(copy(kTarget, kTarget, false, true)); }, E_INVALIDARG,
                  "a mapped texture cannot be copied"},
        CheckCase{"hardware",
                  [] { return checkDevice(D3D10_DRIVER_TYPE_HARDWARE, D3D10_CREATE_DEVICE_SINGLETHREADED); },
                  S_OK, ""},
        CheckCase{"reference_driver", [] { return checkDevice(D3D10_DRIVER_TYPE_REFERENCE); },
                  DXGI_ERROR_UNSUPPORTED, "driver type"},
        CheckCase{"unknown_driver", [] { return checkDevice(static_cast<D3D10_DRIVER_TYPE>(77)); },
                  E_INVALIDARG, "driver type 77"},
        CheckCase{"debug_flag", [] { return checkDevice(D3D10_DRIVER_TYPE_HARDWARE, 0x2); }, E_INVALIDARG,
                  "creation flags 0x2"},
        CheckCase{"sdk_version", [] { return checkDevice(D3D10_DRIVER_TYPE_HARDWARE, 0, 28); }, E_INVALIDARG,
                  "SDK version 28"},
        CheckCase{"no_out_pointers",
                  [] {
                      // The descriptor is null along with both out-pointers, and the line still
                      // has to name the out-pointers.
                      return validateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                                        D3D10_SDK_VERSION, nullptr, nullptr, nullptr);
                  },
                  E_INVALIDARG, "both out-pointers"},
        CheckCase{"swap_chain", [] { return validateSwapChain(swapChain(DXGI_FORMAT_R8G8B8A8_UNORM)); }, S_OK,
                  ""},
        CheckCase{"swap_chain_multisampled",
                  [] { return validateSwapChain(swapChain(DXGI_FORMAT_R8G8B8A8_UNORM, 4)); },
                  DXGI_ERROR_INVALID_CALL, "no multisampling"},
        CheckCase{"swap_chain_full_screen",
                  [] { return validateSwapChain(swapChain(DXGI_FORMAT_R8G8B8A8_UNORM, 1, FALSE)); },
                  DXGI_ERROR_INVALID_CALL, "windowed"},
        CheckCase{"swap_chain_format", [] { return validateSwapChain(swapChain(DXGI_FORMAT_R32_FLOAT)); },
                  DXGI_ERROR_INVALID_CALL, "back-buffer format R32_FLOAT is not supported"}),
    caseName);

}  // namespace
}  // namespace d3d10test
