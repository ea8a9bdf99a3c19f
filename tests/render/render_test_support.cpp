/*
 * Gives the render tests their surroundings: a temporary working directory with an effect file in
 * it, a visible window, simple box models, and pixels read back from textures. A test enters the
 * directory and writes an effect there before anything opens that file by its relative name.
 * Images travel as one flat array with four channels per pixel, filled by the read-back and walked
 * in steps of four by the dump and the comparison. The working directory belongs to the whole
 * process, so it is restored when the scratch directory object goes away.
 */
#include "tests/render/render_test_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/read_back.h"
#include "tests/support/test_window.h"

namespace render_test {

// The old working directory is saved in the initializer, before the body changes it. The new
// directory has to exist before it can be entered.
ScratchDirectory::ScratchDirectory() : previous(std::filesystem::current_path()) {
    std::random_device random;
    // Two random numbers in the name keep test processes running side by side out of each other's
    // files.
    path = std::filesystem::temp_directory_path() /
           ("render_tests_" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
}

// Steps out before deleting, because Windows does not remove a directory that is some process's
// current one. The error_code overload reports a failed removal instead of throwing out of the
// destructor.
ScratchDirectory::~ScratchDirectory() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

// Replaces any effect written earlier. Binary mode keeps the line endings exactly as they are in
// the text.
void ScratchDirectory::writeEffect(const std::string& text) const {
    std::ofstream out(path / "multirendertarget.fx", std::ios::binary);
    out << text;
}

void ScratchDirectory::copyProjectEffect() const { writeEffect(projectEffectText()); }

// The path is a macro fixed at build time. A file that cannot be opened yields an empty string,
// not an error.
std::string projectEffectText() {
    std::ifstream in(MRT_PROJECT_EFFECT, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stands in for the real effect with results that can be worked out by hand: p0 draws the model
// flat red, and black into the second target, p1 adds the texture's colour, and p2 copies it.
// There is no lighting or blur, so the specular and blur variables change nothing. With modelAlpha
// 0.5 over opaque white, p0 leaves (1, 0.5, 0.5) with alpha 1.
const char kFlatEffect[] = R"(
float4x4 wv;
float4x4 wvp;
float specPower = 2;
float specEff = 0.5;
float modelAlpha = 1;
int blurUVCount = 40;
float4 blurUVUnit;
Texture2D tex;
float brightnessPower = 10;

SamplerState pointClamp
{
    Filter = MIN_MAG_MIP_POINT;
    AddressU = CLAMP;
    AddressV = CLAMP;
};

BlendState alphaBlend
{
    BlendEnable[0] = TRUE;
    BlendEnable[1] = TRUE;
    SrcBlend = SRC_ALPHA;
    DestBlend = INV_SRC_ALPHA;
    BlendOp = ADD;
    SrcBlendAlpha = ONE;
    DestBlendAlpha = INV_SRC_ALPHA;
    BlendOpAlpha = ADD;
    RenderTargetWriteMask[0] = 0x0F;
    RenderTargetWriteMask[1] = 0x0F;
};
BlendState addBlend
{
    BlendEnable[0] = TRUE;
    SrcBlend = ONE;
    DestBlend = ONE;
    BlendOp = ADD;
    SrcBlendAlpha = ZERO;
    DestBlendAlpha = ONE;
    BlendOpAlpha = ADD;
    RenderTargetWriteMask[0] = 0x0F;
};
BlendState noBlend
{
    BlendEnable[0] = FALSE;
    RenderTargetWriteMask[0] = 0x0F;
};
DepthStencilState depthTest
{
    DepthEnable = TRUE;
    DepthWriteMask = ALL;
    DepthFunc = LESS;
};
DepthStencilState depthOff
{
    DepthEnable = FALSE;
    DepthWriteMask = ZERO;
};
RasterizerState noCull
{
    FillMode = SOLID;
    CullMode = NONE;
};

struct ModelInput { float3 position : POSITION; float3 normal : TEXCOORD0; };
struct QuadInput { float3 position : POSITION; float2 uv : TEXCOORD0; };
struct QuadVaryings { float4 position : SV_Position; float2 uv : TEXCOORD0; };
struct ModelOutput { float4 color : SV_Target0; float4 glow : SV_Target1; };

float4 ModelVS(ModelInput input) : SV_Position
{
    return mul(float4(input.position, 1.0), wvp);
}
ModelOutput ModelPS(float4 position : SV_Position)
{
    ModelOutput output;
    output.color = float4(1.0, 0.0, 0.0, modelAlpha);
    output.glow = float4(0.0, 0.0, 0.0, modelAlpha);
    return output;
}
QuadVaryings QuadVS(QuadInput input)
{
    QuadVaryings output;
    output.position = float4(input.position, 1.0);
    output.uv = input.uv;
    return output;
}
float4 CopyPS(QuadVaryings input) : SV_Target
{
    return tex.SampleLevel(pointClamp, input.uv, 0);
}
float4 AddPS(QuadVaryings input) : SV_Target
{
    return float4(tex.SampleLevel(pointClamp, input.uv, 0).rgb, 0.0);
}

// A pass as the program's effect writes them: two shaders, a blend and a depth-stencil block,
// no culling.
#define PASS(name, vertexShader, pixelShader, blend, depthStencil) pass name { \
    SetVertexShader(CompileShader(vs_4_0, vertexShader())); SetGeometryShader(NULL); \
    SetPixelShader(CompileShader(ps_4_0, pixelShader())); \
    SetBlendState(blend, float4(0.0, 0.0, 0.0, 0.0), 0xFFFFFFFF); \
    SetDepthStencilState(depthStencil, 0); SetRasterizerState(noCull); }
technique10 tech
{
    PASS(p0, ModelVS, ModelPS, alphaBlend, depthTest)
    PASS(p1, QuadVS, AddPS, addBlend, depthOff)
    PASS(p2, QuadVS, CopyPS, noBlend, depthOff)
}
)";

// Creation may fail and leave window null, which the destructor allows for. Pumping handles the
// messages of showing before a test starts to draw.
TestWindow::TestWindow() : window(testsupport::createTestWindow("render test")) {
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
        pumpMessages();
    }
}

// The pump after destruction clears what is still queued, so it does not turn up in the next
// test's loop.
TestWindow::~TestWindow() {
    if (window != nullptr) {
        DestroyWindow(window);
        pumpMessages();
    }
}

// Returns as soon as the queue is empty and never waits. The null filter takes messages for all of
// the thread's windows, and WM_QUIT is removed like the others without ending the loop.
void TestWindow::pumpMessages() const {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Copies the model into an StlMesh so that the bounds come from computeBounds and not from a
// second calculation kept here.
ModelBounds TestModel::bounds() const {
    StlMesh mesh;
    mesh.vertices.assign(vertices.begin(), vertices.end());
    mesh.indices.assign(indices.begin(), indices.end());
    return mesh.computeBounds();
}

// Adds 24 vertices and 36 indices behind whatever the model already holds. Corners are not shared
// between faces, since each face needs its own normal.
void appendBox(TestModel& model, const float center[3], const float halfExtents[3]) {
    // Each face: its outward axis and sign, and two in-plane axes (u, v) with u x v outward,
    // so the corners (-u-v), (+u-v), (+u+v), (-u+v) run counter-clockwise seen from outside.
    struct Face {
        int axis;
        float sign;
        int u;
        int v;
    };
    // A negative face swaps u and v relative to its positive partner: y x z points along +x, and z
    // x y along -x. Without the swap its winding would be reversed.
    const Face faces[6] = {
        {0, 1.0f, 1, 2},  {0, -1.0f, 2, 1}, {1, 1.0f, 2, 0},
        {1, -1.0f, 0, 2}, {2, 1.0f, 0, 1},  {2, -1.0f, 1, 0},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const Face& face : faces) {
        // Taken before the four corners are pushed, so for the second face of an empty model it is
        // 4 and the indices become 4, 5, 6, 4, 6, 7.
        const uint32_t first = static_cast<uint32_t>(model.vertices.size());
        for (const auto& corner : corners) {
            ModelVertex vertex = {};
            vertex.position[face.axis] = center[face.axis] + face.sign * halfExtents[face.axis];
            vertex.position[face.u] = center[face.u] + corner[0] * halfExtents[face.u];
            vertex.position[face.v] = center[face.v] + corner[1] * halfExtents[face.v];
            // The other two components stay zero from the initialization, which makes this a unit
            // normal.
            vertex.normal[face.axis] = face.sign;
            model.vertices.push_back(vertex);
        }
        const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
        for (uint32_t index : quad) {
            model.indices.push_back(first + index);
        }
    }
}

Image readTexture(ID3D10Device* device, ID3D10Texture2D* texture) {
    Image image;
    for (const testsupport::Rgba& texel : testsupport::readBack(device, texture)) {
        image.rgba.insert(image.rgba.end(), {texel.r, texel.g, texel.b, texel.a});
    }
    return image;
}

// Does nothing unless RENDER_TEST_DUMP names a directory. The header states kSize x kSize, so the
// image must hold that many pixels. Alpha is dropped because this format stores three channels.
void dumpImage(const Image& image, const std::string& name) {
    const char* directory = std::getenv("RENDER_TEST_DUMP");
    if (directory == nullptr || image.rgba.empty()) {
        return;
    }
    std::ofstream out(std::filesystem::path(directory) / (name + ".ppm"), std::ios::binary);
    out << "P6\n" << kSize << " " << kSize << "\n255\n";
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            // Clamping comes before the conversion to a byte, and fmax turns NaN into 0. Adding
            // 0.5 rounds to nearest, so 0.5 becomes 128 and 1.0 becomes 255.
            const float v = std::fmin(std::fmax(image.rgba[i + c], 0.0f), 1.0f);
            out.put(static_cast<char>(static_cast<int>(v * 255.0f + 0.5f)));
        }
    }
}

// Counts pixels, not channels: with tolerance 0.1, a pixel off by 0.3 in red and 0.2 in green adds
// one. Alpha is ignored, and a difference equal to the tolerance is accepted. Images of unequal
// length are compared over their common part.
int countDifferentPixels(const Image& a, const Image& b, float tolerance) {
    int count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) {
            if (std::fabs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

}  // namespace render_test
