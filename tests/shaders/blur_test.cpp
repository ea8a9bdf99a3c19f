// The glow's blur ("p2" of the viewer's effect) on a real device: both directions over an image
// with sharp edges and single bright texels, some of them at the borders where the taps are
// clamped. The viewer's 40-tap blur, one texel per step, is folded into one fetch per texel its
// taps weigh; it must give the picture of the plain sum, one fetch per tap
// (tests/shaders/plain_blur.fx), within one 8-bit level. Every other tap count takes the plain
// sum and must match it closely. Both are also held against the sum worked out here, so that a
// blur that does nothing cannot pass.
// Needs a display (./test.sh starts Xvfb).
#include <d3dx10.h>
#include <platform_debug.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/platform/d3d10/device_fixture.h"
#include "tests/support/plain_blur_effect.h"

namespace {

using d3d10test::Ref;
using d3d10test::Rgba;

constexpr int kSize = 800;
constexpr float kTexel = 1.0f / kSize;  // 0.00125, the viewer's step
constexpr float kEightBitLevel = 1.0f / 255.0f;

// The source image, channel by channel (values in half floats: 0, 1 and 100 are exact):
//   red    1 left of x = 400: an edge across the middle, and a left border the taps clamp to 1;
//   green  1 in the top 6 rows: an edge next to the border, across the vertical taps' clamp;
//   blue   one texel of 100 three texels from the left and bottom borders (clamped both ways);
//   alpha  one texel of 100 in the middle.
constexpr uint16_t kHalfOne = 0x3c00;
constexpr uint16_t kHalfHundred = 0x5640;
constexpr int kBlueX = 3, kBlueY = 796, kAlphaX = 400, kAlphaY = 400;

std::vector<double> sourceImage() {
    std::vector<double> image(static_cast<size_t>(kSize) * kSize * 4, 0.0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double* p = &image[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = x < 400 ? 1.0 : 0.0;
            p[1] = y < 6 ? 1.0 : 0.0;
        }
    }
    image[(static_cast<size_t>(kBlueY) * kSize + kBlueX) * 4 + 2] = 100.0;
    image[(static_cast<size_t>(kAlphaY) * kSize + kAlphaX) * 4 + 3] = 100.0;
    return image;
}

std::vector<uint16_t> sourceHalves(const std::vector<double>& image) {
    std::vector<uint16_t> halves(image.size());
    for (size_t i = 0; i < image.size(); ++i) {
        halves[i] = image[i] == 100.0 ? kHalfHundred : image[i] == 1.0 ? kHalfOne : 0;
    }
    return halves;
}

// One direction of the plain sum as the shader computes it: tap i of count at
// (i - (count - 1) / 2) steps, read with the linear filter (texels clamped at the border),
// Gaussian weights of sigma max(count / 5, 0.5) normalised to 1.
std::vector<double> blurOnce(const std::vector<double>& image, int count, double stepTexels,
                             bool horizontal) {
    const double centre = (count - 1) * 0.5;
    const double sigma = std::max(count / 5.0, 0.5);
    std::vector<double> weights;
    double weightSum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double offset = i - centre;
        weights.push_back(std::exp(-(offset * offset) / (2.0 * sigma * sigma)));
        weightSum += weights.back();
    }
    std::vector<double> out(image.size(), 0.0);
    auto at = [&](int x, int y) {
        x = std::clamp(x, 0, kSize - 1);
        y = std::clamp(y, 0, kSize - 1);
        return &image[(static_cast<size_t>(y) * kSize + x) * 4];
    };
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double* result = &out[(static_cast<size_t>(y) * kSize + x) * 4];
            for (int i = 0; i < count; ++i) {
                // Position in texels, less half a texel: texel t's centre lies at t.
                const double along = (horizontal ? x : y) + (i - centre) * stepTexels;
                const int first = static_cast<int>(std::floor(along));
                const double fraction = along - first;
                const double* a = horizontal ? at(first, y) : at(x, first);
                const double* b = horizontal ? at(first + 1, y) : at(x, first + 1);
                const double w = weights[static_cast<size_t>(i)] / weightSum;
                for (int c = 0; c < 4; ++c) result[c] += w * ((1.0 - fraction) * a[c] + fraction * b[c]);
            }
        }
    }
    return out;
}

// The largest difference over every channel of every pixel, and where. Values above 1 (near the
// bright texels) count relative to their size, as their half floats do.
struct Difference {
    double largest = 0.0;
    int x = 0, y = 0, channel = 0;
};

Difference largestDifference(const std::vector<Rgba>& gpu, const std::vector<double>& expected) {
    Difference d;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba& p = gpu[static_cast<size_t>(y) * kSize + x];
            const float got[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < 4; ++c) {
                const double want = expected[(static_cast<size_t>(y) * kSize + x) * 4 + c];
                const double diff = std::fabs(got[c] - want) / std::max(1.0, std::fabs(want));
                if (!(diff <= d.largest)) d = {diff, x, y, c};  // NaN counts as largest
            }
        }
    }
    return d;
}

Difference largestDifference(const std::vector<Rgba>& a, const std::vector<Rgba>& b) {
    std::vector<double> expected;
    expected.reserve(b.size() * 4);
    for (const Rgba& p : b) expected.insert(expected.end(), {p.r, p.g, p.b, p.a});
    return largestDifference(a, expected);
}

std::ostream& operator<<(std::ostream& out, const Difference& d) {
    return out << d.largest << " at (" << d.x << ", " << d.y << ") channel " << d.channel;
}

struct BlurCase {
    const char* name;
    int count;         // "blurUVCount"
    float stepTexels;  // "blurUVUnit" in texels
    float tolerance;   // against the plain sum through the layer
};

// Against the sum worked out here: the filter's own rounding between texel centres and the
// half floats of the targets.
constexpr double kWorkedOutTolerance = 3e-3;

void PrintTo(const BlurCase& blurCase, std::ostream* out) { *out << blurCase.name; }

// The 40-tap case is the viewer's (folded); the others take the plain sum in the shader, at
// texel centres (odd counts) or boundaries (even ones), one texel or two apart.
const BlurCase kBlurCases[] = {
    {"Viewer40TapsOneTexel", 40, 1.0f, kEightBitLevel},
    {"SevenTaps", 7, 1.0f, 1e-6f},
    {"FortyOneTapsTwoTexels", 41, 2.0f, 1e-6f},
    {"ThirtyEightTaps", 38, 1.0f, 1e-6f},
    {"OneTap", 1, 1.0f, 1e-6f},
};

class BlurTest : public d3d10test::DeviceTest, public ::testing::WithParamInterface<BlurCase> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        path_ =
            testsupport::writeEffectWithPlainBlur(::testing::TempDir(), PROGRAM_EFFECT_PATH, PLAIN_BLUR_PATH);
        Ref<ID3D10Blob> errors;
        HRESULT result = D3DX10CreateEffectFromFileA(path_.c_str(), nullptr, nullptr, "fx_4_0",
                                                     D3D10_SHADER_ENABLE_STRICTNESS, 0, device.get(), nullptr,
                                                     nullptr, &effect_, &errors, nullptr);
        ASSERT_EQ(result, S_OK) << (errors.get() ? static_cast<const char*>(errors->GetBufferPointer()) : "");
        D3D10_PASS_DESC pass{};
        effect_->GetTechniqueByName("tech")->GetPassByIndex(1)->GetDesc(&pass);
        const D3D10_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0}};
        ASSERT_EQ(device->CreateInputLayout(elements, 2, pass.pIAInputSignature, pass.IAInputSignatureSize,
                                            &quadLayout_),
                  S_OK);
        // The viewer's quad: corners (+-1, +-1, 0), texture coordinates (0, 0) at the top left.
        const float quad[] = {-1, -1, 0, 0, 1, -1, 1, 0, 0, 0, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0};
        makeVertexBuffer(quadBuffer_, quad, sizeof quad);

        source_ = sourceImage();
        std::vector<uint16_t> halves = sourceHalves(source_);
        D3D10_TEXTURE2D_DESC desc{kSize,
                                  kSize,
                                  1,
                                  1,
                                  DXGI_FORMAT_R16G16B16A16_FLOAT,
                                  {1, 0},
                                  D3D10_USAGE_DEFAULT,
                                  D3D10_BIND_SHADER_RESOURCE,
                                  0,
                                  0};
        D3D10_SUBRESOURCE_DATA data{halves.data(), kSize * 8, 0};
        ASSERT_EQ(device->CreateTexture2D(&desc, &data, &sourceTexture_), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(sourceTexture_.get(), nullptr, &sourceView_), S_OK);
        makeTarget(between_);
        makeTarget(blurred_);
    }

    void TearDown() override {
        if (device.get()) device->ClearState();
        for (Target* t : {&between_, &blurred_}) {
            t->shaderView.reset();
            t->renderView.reset();
            t->texture.reset();
        }
        sourceView_.reset();
        sourceTexture_.reset();
        quadBuffer_.reset();
        quadLayout_.reset();
        effect_.reset();
        std::remove(path_.c_str());
        DeviceTest::TearDown();
    }

    // The two directions as the viewer's frame runs them, through pass "p2" of technique,
    // then the result read back.
    std::vector<Rgba> blur(const char* technique, int count, float stepTexels) {
        const UINT stride = 20, offset = 0;
        ID3D10Buffer* buffer = quadBuffer_.get();
        device->IASetVertexBuffers(0, 1, &buffer, &stride, &offset);
        device->IASetInputLayout(quadLayout_.get());
        device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        // The quad passes draw within the scissor rectangle: here every pixel.
        const D3D10_RECT whole = {0, 0, kSize, kSize};
        device->RSSetScissorRects(1, &whole);
        effect_->GetVariableByName("blurUVCount")->AsScalar()->SetInt(count);
        ID3D10EffectVectorVariable* unit = effect_->GetVariableByName("blurUVUnit")->AsVector();
        ID3D10EffectShaderResourceVariable* tex = effect_->GetVariableByName("tex")->AsShaderResource();
        ID3D10EffectPass* pass = effect_->GetTechniqueByName(technique)->GetPassByName("p2");
        float horizontal[4] = {stepTexels * kTexel, 0, 0, 0};
        float vertical[4] = {0, stepTexels * kTexel, 0, 0};
        unit->SetFloatVector(horizontal);
        tex->SetResource(sourceView_.get());
        ID3D10RenderTargetView* first = between_.renderView.get();
        device->OMSetRenderTargets(1, &first, nullptr);
        pass->Apply(0);
        device->Draw(4, 0);
        unit->SetFloatVector(vertical);
        tex->SetResource(between_.shaderView.get());
        ID3D10RenderTargetView* second = blurred_.renderView.get();
        device->OMSetRenderTargets(1, &second, nullptr);
        pass->Apply(0);
        device->Draw(4, 0);
        return readBack(blurred_.texture.get());
    }

    std::string path_;
    Ref<ID3D10Effect> effect_;
    Ref<ID3D10InputLayout> quadLayout_;
    Ref<ID3D10Buffer> quadBuffer_;
    std::vector<double> source_;
    Ref<ID3D10Texture2D> sourceTexture_;
    Ref<ID3D10ShaderResourceView> sourceView_;
    Target between_, blurred_;
};

TEST_P(BlurTest, BlurGivesThePlainSum) {
    const BlurCase& c = GetParam();
    const std::vector<double> expected =
        blurOnce(blurOnce(source_, c.count, c.stepTexels, true), c.count, c.stepTexels, false);
    const std::vector<Rgba> viewer = blur("tech", c.count, c.stepTexels);
    ASSERT_EQ(viewer.size(), static_cast<size_t>(kSize) * kSize);
    const Difference fromExpected = largestDifference(viewer, expected);
    EXPECT_LE(fromExpected.largest, kWorkedOutTolerance) << fromExpected;

    // The same sum, one fetch per tap, through the same layer.
    const std::vector<Rgba> plain = blur("plainBlur", c.count, c.stepTexels);
    ASSERT_EQ(plain.size(), viewer.size());
    const Difference fromPlain = largestDifference(viewer, plain);
    EXPECT_LE(fromPlain.largest, c.tolerance) << fromPlain;
    std::printf("%s: largest difference %.2g from the plain sum, %.2g from the worked-out sum\n", c.name,
                fromPlain.largest, fromExpected.largest);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlurTest, ::testing::ValuesIn(kBlurCases),
                         [](const ::testing::TestParamInfo<BlurCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
