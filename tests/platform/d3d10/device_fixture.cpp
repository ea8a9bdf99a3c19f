/*
 * Shared set-up, drawing and read-back for tests that run against a real Direct3D 10 device. SetUp
 * creates the window, device, swap chain and colour pass, and TearDown releases them and expects
 * the live-object count to return to zero. In between, a test makes targets and buffers through
 * the helpers, draws with a GLSL program pipeline bound to the device, and copies textures back to
 * compare pixels. Signature, layout and shader must agree: semantics link signature to layout, and
 * locations link signature to the GLSL inputs.
 */
#include "device_fixture.h"
#include "tests/support/half_float.h"
#include "tests/support/read_back.h"

#include <cmath>
#include <cstring>

namespace d3d10test {

// The blob is one header followed by the elements without gaps, so element i starts at sizeof
// header + i * sizeof element. Copying with memcpy avoids relying on the alignment of a byte
// vector.
std::vector<unsigned char> inputSignature(const std::vector<SignatureInput>& inputs) {
    platform::gl::InputSignatureHeader header{platform::gl::kInputSignatureMagic,
                                              static_cast<UINT>(inputs.size())};
    std::vector<unsigned char> bytes(sizeof header +
                                     inputs.size() * sizeof(platform::gl::InputSignatureElement));
    std::memcpy(bytes.data(), &header, sizeof header);
    for (size_t i = 0; i < inputs.size(); ++i) {
        platform::gl::InputSignatureElement element{};
        // The element is zeroed first and the copy stops one short of the array, so the name stays
        // terminated even when a long semantic is cut.
        std::strncpy(element.semanticName, inputs[i].semantic, sizeof element.semanticName - 1);
        element.semanticIndex = inputs[i].index;
        element.componentCount = inputs[i].components;
        element.componentType = inputs[i].componentType;
        element.location = inputs[i].location;
        std::memcpy(bytes.data() + sizeof header + i * sizeof element, &element, sizeof element);
    }
    return bytes;
}

namespace {

// Compiles and links in one step, so a compile error also shows up as a failed link. The failure
// is non-fatal: the test is marked failed, but the program name is still returned.
GLuint compileProgram(GLenum stage, const char* source) {
    GLuint program = glCreateShaderProgramv(stage, 1, &source);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        ADD_FAILURE() << "test shader does not build: " << log;
    }
    return program;
}

}  // namespace

// These GL calls need a current context, which is why SetUp builds the pass only after the device.
GlslPass::GlslPass(const char* vertexSource, const char* fragmentSource) {
    vertex_ = compileProgram(GL_VERTEX_SHADER, vertexSource);
    fragment_ = compileProgram(GL_FRAGMENT_SHADER, fragmentSource);
    glCreateProgramPipelines(1, &pipeline_);
    glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vertex_);
    glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, fragment_);
}

GlslPass::~GlslPass() {
    glDeleteProgramPipelines(1, &pipeline_);
    glDeleteProgram(vertex_);
    glDeleteProgram(fragment_);
}

// Separately linked stages must redeclare gl_PerVertex, and they match their varyings by location
// rather than by name.
const char* const kColorVS = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 color;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 vertexColor;
void main() { gl_Position = vec4(position, 1.0); vertexColor = color; }
)";

// The swizzle lets a test tell the two targets apart: red (1, 0, 0, 1) arrives in target1 as blue
// (0, 0, 1, 1).
const char* const kColorFS = R"(#version 450
layout(location = 0) in vec4 vertexColor;
layout(location = 0) out vec4 target0;
layout(location = 1) out vec4 target1;
void main() { target0 = vertexColor; target1 = vertexColor.bgra; }
)";

const char* const kTexturedVS = R"(#version 450
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 uv;
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 vertexUv;
void main() { gl_Position = vec4(position, 1.0); vertexUv = uv; }
)";

const char* const kTexturedFS = R"(#version 450
layout(location = 0) in vec2 vertexUv;
layout(binding = 0) uniform sampler2D tex;
layout(location = 0) out vec4 target0;
void main() { target0 = texture(tex, vertexUv); }
)";

// COLOR starts at byte 12, after three position floats, which matches ColorVertex. The array is
// static so that the returned pointer stays valid.
const D3D10_INPUT_ELEMENT_DESC* colorLayout() {
    static const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    return elements;
}

const D3D10_INPUT_ELEMENT_DESC* quadLayout() {
    static const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    return elements;
}

// The numbers are semantic index, component count, component type (3 is float) and location, so
// COLOR is four floats at location 1, as kColorVS declares it.
std::vector<unsigned char> colorSignature() {
    return inputSignature({{"POSITION", 0, 3, 3, 0}, {"COLOR", 0, 4, 3, 1}});
}

std::vector<unsigned char> quadSignature() {
    return inputSignature({{"POSITION", 0, 3, 3, 0}, {"TEXCOORD", 0, 2, 3, 1}});
}

float halfToFloat(unsigned short half) { return testsupport::halfToFloat(half); }

// A failed assertion here skips the test body, but TearDown still runs, so it has to cope with
// members that were never set.
void DeviceTest::SetUp() {
    window = createTestWindow("d3d10 test", nullptr, kSize, kSize);
    ASSERT_NE(window, nullptr);
    DXGI_SWAP_CHAIN_DESC desc = programSwapChainDesc(window);
    ASSERT_EQ(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                            D3D10_SDK_VERSION, &desc, &swapChain, &device),
              S_OK);
    colorPass = new GlslPass(kColorVS, kColorFS);
    std::vector<unsigned char> signature = colorSignature();
    ASSERT_EQ(device->CreateInputLayout(colorLayout(), 2, signature.data(), signature.size(), &colorInput),
              S_OK);
    device->RSSetViewports(1, &viewport);
}

void DeviceTest::TearDown() {
    // Drops the references held by the device's bindings, so that objects a test left bound do not
    // show up in the count below.
    if (device.get()) device->ClearState();
    // Deleting the GL programs needs the context, so this comes before the device is released.
    delete colorPass;
    colorInput.reset();
    swapChain.reset();
    device.reset();
    if (window) DestroyWindow(window);
    // Whatever the test made is gone with the device.
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
}

// A failed assertion returns only from this helper; the calling test carries on with whatever
// views are still null.
void DeviceTest::makeTarget(Target& target, DXGI_FORMAT format, UINT width, UINT height) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &target.texture), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(target.texture.get(), nullptr, &target.renderView), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(target.texture.get(), nullptr, &target.shaderView), S_OK);
}

void DeviceTest::makeDepth(Ref<ID3D10Texture2D>& texture, Ref<ID3D10DepthStencilView>& view, UINT width,
                           UINT height) {
    D3D10_TEXTURE2D_DESC desc{};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_D32_FLOAT;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_DEPTH_STENCIL;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
    D3D10_DEPTH_STENCIL_VIEW_DESC viewDesc{};
    viewDesc.Format = desc.Format;
    viewDesc.ViewDimension = D3D10_DSV_DIMENSION_TEXTURE2D;
    viewDesc.Texture2D.MipSlice = 0;
    ASSERT_EQ(device->CreateDepthStencilView(texture.get(), &viewDesc, &view), S_OK);
}

// The size must not be zero, since the device refuses a ByteWidth of 0. The two pitches have no
// meaning for a buffer.
void DeviceTest::makeVertexBuffer(Ref<ID3D10Buffer>& buffer, const void* data, UINT bytes) {
    D3D10_BUFFER_DESC desc{bytes, D3D10_USAGE_DEFAULT, D3D10_BIND_VERTEX_BUFFER, 0, 0};
    D3D10_SUBRESOURCE_DATA initial{data, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&desc, &initial, &buffer), S_OK);
}

std::vector<Rgba> DeviceTest::readBack(ID3D10Texture2D* texture) {
    D3D10_TEXTURE2D_DESC desc{};
    texture->GetDesc(&desc);
    std::vector<Rgba> pixels = testsupport::readBack(device.get(), texture);
    if (pixels.empty()) {
        ADD_FAILURE() << "readBack: no staging copy of a texture of format " << desc.Format;
        // Zero pixels of the full size keep later indexing by pixel() in range after a failure, so
        // the test reports it instead of crashing.
        pixels.assign(static_cast<size_t>(desc.Width) * desc.Height, Rgba{0, 0, 0, 0});
    }
    return pixels;
}

std::vector<float> DeviceTest::readDepth(ID3D10Texture2D* texture) {
    std::vector<float> depth;
    for (const Rgba& texel : readBack(texture)) depth.push_back(texel.r);
    return depth;
}

void DeviceTest::makeQuad(Ref<ID3D10InputLayout>& input, Ref<ID3D10Buffer>& buffer) {
    // The strip order is bottom left, top left, bottom right, top right, so the first triangle is
    // clockwise, the default front face. The caller must bind it as a triangle strip with a stride
    // of 20 bytes.
    static const QuadVertex kQuad[4] = {
        {{-1, -1, 0}, {0, 1}}, {{-1, 1, 0}, {0, 0}}, {{1, -1, 0}, {1, 1}}, {{1, 1, 0}, {1, 0}}};
    std::vector<unsigned char> signature = quadSignature();
    ASSERT_EQ(device->CreateInputLayout(quadLayout(), 2, signature.data(), signature.size(), &input), S_OK);
    makeVertexBuffer(buffer, kQuad, sizeof kQuad);
}

// The caller binds the render targets first and passes at least one vertex, as an empty list would
// ask for a zero-sized buffer. The bindings made here stay on the device after the call.
void DeviceTest::drawColored(const std::vector<ColorVertex>& vertices, D3D10_PRIMITIVE_TOPOLOGY topology) {
    Ref<ID3D10Buffer> buffer;
    makeVertexBuffer(buffer, vertices.data(), static_cast<UINT>(vertices.size() * sizeof(ColorVertex)));
    ID3D10Buffer* buffers[] = {buffer.get()};
    UINT stride = sizeof(ColorVertex);
    UINT offset = 0;
    device->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
    device->IASetInputLayout(colorInput.get());
    device->IASetPrimitiveTopology(topology);
    platform::gl::setProgramPipeline(device.get(), colorPass->pipeline());
    device->Draw(static_cast<UINT>(vertices.size()), 0);
}

}  // namespace d3d10test
