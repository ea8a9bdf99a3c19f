// Test support for the Direct3D 10 device: a window made by CreateWindowExA, the device and
// swap chain the program asks for, GLSL test passes bound through the effect seam (the device's
// own test of its GL side, without the effect framework), and read-back the Direct3D way
// (CopyResource into a staging texture, then Map).
#pragma once

#include <d3d10.h>
#include <gtest/gtest.h>
#include <platform_debug.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/common/com_ref.h"
#include "platform/d3d10/effect_binding.h"
#include "render/swap_chain_desc.h"
#include "tests/support/test_window.h"
#include "tests/support/read_back.h"

namespace d3d10test {

// The layer's COM reference: `&ref` releases first, as the program's ComHolder.
template <class T>
using Ref = platform::ComRef<T>;

using testsupport::Rgba;

// One input of a test vertex shader: what the effect framework would put in a pass signature.
struct SignatureInput {
    const char* semantic;
    UINT index;
    UINT components;
    UINT componentType;  // 1 uint, 2 sint, 3 float
    UINT location;
};
std::vector<unsigned char> inputSignature(const std::vector<SignatureInput>& inputs);

// A separable vertex + fragment program pair in a GL program pipeline.
class GlslPass {
public:
    GlslPass(const char* vertexSource, const char* fragmentSource);
    ~GlslPass();
    GLuint pipeline() const { return pipeline_; }

private:
    GLuint vertex_ = 0;
    GLuint fragment_ = 0;
    GLuint pipeline_ = 0;
};

// The test vertex: position and colour.
struct ColorVertex {
    float position[3];
    float color[4];
};
extern const char* const kColorVS;              // POSITION at 0, COLOR at 1
extern const char* const kColorFS;              // SV_Target0 = colour, SV_Target1 = colour.bgra
extern const char* const kTexturedVS;           // POSITION at 0, TEXCOORD at 1 (the program's quad)
extern const char* const kTexturedFS;           // SV_Target0 = texture at unit 0
const D3D10_INPUT_ELEMENT_DESC* colorLayout();  // two elements
const D3D10_INPUT_ELEMENT_DESC* quadLayout();   // two elements
std::vector<unsigned char> colorSignature();
std::vector<unsigned char> quadSignature();

// The program's full-screen quad: a strip, v = 0 at the top (largest y).
struct QuadVertex {
    float position[3];
    float uv[2];
};

// An 800 x 800 window and the program's device and swap chain on it.
class DeviceTest : public ::testing::Test {
protected:
    static constexpr UINT kSize = 800;

    void SetUp() override;
    void TearDown() override;

    // A texture with render-target and shader-resource views.
    struct Target {
        Ref<ID3D10Texture2D> texture;
        Ref<ID3D10RenderTargetView> renderView;
        Ref<ID3D10ShaderResourceView> shaderView;
    };
    void makeTarget(Target& target, DXGI_FORMAT format = DXGI_FORMAT_R16G16B16A16_FLOAT, UINT width = kSize,
                    UINT height = kSize);
    void makeDepth(Ref<ID3D10Texture2D>& texture, Ref<ID3D10DepthStencilView>& view, UINT width = kSize,
                   UINT height = kSize);
    void makeVertexBuffer(Ref<ID3D10Buffer>& buffer, const void* data, UINT bytes);
    // The quad's input layout (quadLayout) and its four vertices over the whole target.
    void makeQuad(Ref<ID3D10InputLayout>& input, Ref<ID3D10Buffer>& buffer);
    // Every pixel of a colour texture (row 0 first), or of a depth texture (in r), through a
    // staging copy.
    std::vector<Rgba> readBack(ID3D10Texture2D* texture);
    std::vector<float> readDepth(ID3D10Texture2D* texture);
    Rgba pixel(const std::vector<Rgba>& pixels, UINT x, UINT y, UINT width = kSize) {
        return pixels[static_cast<size_t>(y) * width + x];
    }
    // Binds a colour pass and its input and draws triangles from vertices.
    void drawColored(const std::vector<ColorVertex>& vertices,
                     D3D10_PRIMITIVE_TOPOLOGY topology = D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

    HWND window = nullptr;
    Ref<IDXGISwapChain> swapChain;
    Ref<ID3D10Device> device;
    D3D10_VIEWPORT viewport{0, 0, kSize, kSize, 0.0f, 1.0f};
    GlslPass* colorPass = nullptr;
    Ref<ID3D10InputLayout> colorInput;
};

// A plain window, and the swap-chain description of the program.
using testsupport::createTestWindow;

float halfToFloat(unsigned short half);

}  // namespace d3d10test
