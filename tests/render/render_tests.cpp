// Tests of render/com_holder.h, render/render_resources.cpp and render/render_frame.cpp.
// Rendering tests: RenderResources and renderFrame on a real device in a real window, the back
// buffer read back after each frame.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/view_state.h"
#include "platform_debug.h"
#include "render/com_holder.h"
#include "render/render_frame.h"
#include "render/render_resources.h"
#include "tests/render/render_test_support.h"

using namespace render_test;

namespace {

// ---- ComHolder on a counting object ----

struct CountingObject : IUnknown {
    int* releases;
    explicit CountingObject(int* counter) : releases(counter) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override {
        ++*releases;
        return 0;
    }
};

// A creating call: writes a new object into the out-parameter.
void createInto(IUnknown** out, IUnknown* object) { *out = object; }

TEST(ComHolder, RefillingReleasesTheHeldObjectAndDestructionReleasesTheLast) {
    int firstReleases = 0;
    int secondReleases = 0;
    CountingObject first(&firstReleases);
    CountingObject second(&secondReleases);
    {
        ComHolder<IUnknown> holder;
        EXPECT_EQ(holder.get(), nullptr);
        createInto(&holder, &first);
        EXPECT_EQ(holder.get(), &first);
        IUnknown** slot = &holder;  // taking the address empties the holder first
        EXPECT_EQ(firstReleases, 1);
        EXPECT_EQ(*slot, nullptr);
        createInto(slot, &second);
        EXPECT_EQ(holder.get(), &second);
        EXPECT_EQ(secondReleases, 0);
    }
    EXPECT_EQ(firstReleases, 1);
    EXPECT_EQ(secondReleases, 1);
}

// ---- Models ----

constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
constexpr float kUnit[3] = {1.0f, 1.0f, 1.0f};

TestModel cube() {
    TestModel model;
    appendBox(model, kOrigin, kUnit);
    return model;
}

// A unit cube with a small block on its upper right (file +X, +Z).
TestModel cubeWithBlockTopRight() {
    TestModel model = cube();
    const float center[3] = {0.6f, 0.0f, 1.3f};
    const float half[3] = {0.3f, 0.3f, 0.3f};
    appendBox(model, center, half);
    return model;
}

// A unit cube with a block sticking out of the face that looks at the camera (file +Y), and a
// thin rod as long out of the back, so that the bounds stay centred on the cube.
TestModel cubeWithNose() {
    TestModel model = cube();
    const float noseCenter[3] = {0.0f, 1.4f, 0.0f};
    const float noseHalf[3] = {0.3f, 0.4f, 0.3f};
    appendBox(model, noseCenter, noseHalf);
    const float rodCenter[3] = {0.0f, -1.4f, 0.0f};
    const float rodHalf[3] = {0.05f, 0.4f, 0.05f};
    appendBox(model, rodCenter, rodHalf);
    return model;
}

bool isFlatRed(const float* pixel) { return pixel[0] > 0.9f && pixel[1] < 0.1f && pixel[2] < 0.1f; }

bool isClearGrey(const float* pixel) {
    return std::fabs(pixel[0] - 0.2f) < 1e-3f && std::fabs(pixel[1] - 0.2f) < 1e-3f &&
           std::fabs(pixel[2] - 0.2f) < 1e-3f;
}

// Flat red pixels inside [x0, x1) x [y0, y1).
int countRed(const Image& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += isFlatRed(image.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

int countRed(const Image& image) { return countRed(image, 0, 0, kSize, kSize); }

// Sum of the colour channels: how bright a pixel looks.
float brightness(const float* pixel) { return pixel[0] + pixel[1] + pixel[2]; }

// ---- The fixture: scratch directory, window, resources, view state ----

class RenderFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        inputState = InputState{};
        ASSERT_NE(window.handle(), nullptr);
    }

    void TearDown() override {
        resources.release();
        EXPECT_EQ(PlatformLiveObjectCount(), 0);
        inputState = InputState{};
    }

    // Creates the resources for model with effectText as "multirendertarget.fx".
    void create(const std::string& effectText, const TestModel& testModel) {
        directory.writeEffect(effectText);
        model = testModel;
        ASSERT_TRUE(resources.create(window.handle(), model.vertices, model.indices, model.bounds()));
        view = std::make_unique<ViewState>(model.bounds());
    }

    // Advances the view frameCount times (as the main loop does before each frame), then
    // renders one frame and reads the back buffer.
    Image frameAfter(int frameCount) {
        for (int i = 0; i < frameCount; ++i) {
            view->advance(inputState);
        }
        window.pumpMessages();
        renderFrame(resources, *view);
        Image image = readTexture(resources.device.get(), resources.backBuffer.get());
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." +
                           std::to_string(++framesRendered);
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        dumpImage(image, name);
        EXPECT_EQ(image.rgba.size(), static_cast<size_t>(kSize) * kSize * 4);
        return image;
    }

    // Enough frames for every eased value to settle on its target.
    static constexpr int kSettle = 150;

    ScratchDirectory directory;
    TestWindow window;
    TestModel model;
    RenderResources resources;
    std::unique_ptr<ViewState> view;
    int framesRendered = 0;
};

TEST_F(RenderFrameTest, EmptyModelShowsTheClearColourAndBlackOffscreenTargets) {
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), TestModel{}));
    EXPECT_EQ(resources.modelVertexBuffer.get(), nullptr);
    EXPECT_EQ(resources.modelIndexBuffer.get(), nullptr);
    EXPECT_EQ(resources.modelIndexCount, 0u);

    Image back = frameAfter(1);
    ASSERT_FALSE(back.rgba.empty());
    // The glow composite adds nothing over black: every pixel stays (0.2, 0.2, 0.2, 1).
    int wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float* p = back.at(x, y);
            wrong += (isClearGrey(p) && std::fabs(p[3] - 1.0f) < 1e-3f) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);

    // Both blurs ran over the black clear of the targets: target 0 ends black, alpha 1.
    Image glow = readTexture(resources.device.get(), resources.targets[0].texture.get());
    ASSERT_FALSE(glow.rgba.empty());
    const float* centre = glow.at(400, 400);
    EXPECT_NEAR(centre[0], 0.0f, 1e-3f);
    EXPECT_NEAR(centre[1], 0.0f, 1e-3f);
    EXPECT_NEAR(centre[2], 0.0f, 1e-3f);
    EXPECT_NEAR(centre[3], 1.0f, 1e-3f);
}

// A box off the origin whose file Z is its long side: the camera centres it, stands it upright,
// and its front face (file +Y) has the size the framing distance gives. (The bounds always
// contain the origin, so the box does too.)
TEST_F(RenderFrameTest, ModelIsCentredUprightAndFramedByItsBounds) {
    const float center[3] = {1.0f, 2.0f, 4.0f};
    const float half[3] = {1.5f, 2.5f, 5.0f};
    TestModel box;
    appendBox(box, center, half);
    ASSERT_NO_FATAL_FAILURE(create(kFlatEffect, box));
    Image image = frameAfter(1);
    ASSERT_FALSE(image.rgba.empty());

    // Eye at distance D from the centre; the front face is half[1] nearer. A half-size s on
    // that face spans s / (D - half[1]) * cot(pi/12) of the half-window.
    const double cotHalfFov = 1.0 / std::tan(0.5235988 / 2.0);
    const double distance = view->cameraDistance - half[1];
    const double halfWidth = half[0] / distance * cotHalfFov * 400.0;
    const double halfHeight = half[2] / distance * cotHalfFov * 400.0;
    ASSERT_LT(halfHeight, 395.0);
    const int inX = static_cast<int>(halfWidth) - 3;
    const int outX = static_cast<int>(halfWidth) + 3;
    const int inY = static_cast<int>(halfHeight) - 3;
    const int outY = static_cast<int>(halfHeight) + 3;

    EXPECT_TRUE(isFlatRed(image.at(400, 400)));
    EXPECT_TRUE(isFlatRed(image.at(400 + inX, 400)));
    EXPECT_TRUE(isFlatRed(image.at(399 - inX, 400)));
    EXPECT_TRUE(isFlatRed(image.at(400, 400 + inY)));
    EXPECT_TRUE(isFlatRed(image.at(400, 399 - inY)));
    EXPECT_TRUE(isClearGrey(image.at(400 + outX, 400)));
    EXPECT_TRUE(isClearGrey(image.at(399 - outX, 400)));
    EXPECT_TRUE(isClearGrey(image.at(400, 400 + outY)));
    EXPECT_TRUE(isClearGrey(image.at(400, 399 - outY)));
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_TRUE(isClearGrey(image.at(corner % 2 ? kSize - 1 : 0, corner / 2 ? kSize - 1 : 0)));
    }
}

// The file's +X is the viewer's right and its +Z the viewer's up (no mirror, row 0 at top).
TEST_F(RenderFrameTest, BlockOnTheUpperRightOfTheFileAppearsUpperRight) {
    ASSERT_NO_FATAL_FAILURE(create(kFlatEffect, cubeWithBlockTopRight()));
    Image image = frameAfter(1);
    ASSERT_FALSE(image.rgba.empty());
    const int topLeft = countRed(image, 0, 0, 400, 400);
    const int topRight = countRed(image, 400, 0, 800, 400);
    const int bottomLeft = countRed(image, 0, 400, 400, 800);
    const int bottomRight = countRed(image, 400, 400, 800, 800);
    EXPECT_GT(topRight - topLeft, 2000);
    EXPECT_NEAR(bottomRight, bottomLeft, 200);
}

// A drag to the right turns the side that faces the camera to the right, and back again.
class DragTest : public RenderFrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(DragTest, DragTurnsTheFrontTowardTheMouse) {
    const int dragPixels = GetParam();
    ASSERT_NO_FATAL_FAILURE(create(kFlatEffect, cubeWithNose()));
    Image before = frameAfter(1);
    ASSERT_FALSE(before.rgba.empty());
    // Face on, the nose hides inside the cube's outline: the image is symmetric.
    EXPECT_NEAR(countRed(before, 400, 0, 800, 800), countRed(before, 0, 0, 400, 800), 200);

    inputState.dragTotalX = dragPixels;  // about a quarter turn
    Image turned = frameAfter(kSettle);
    ASSERT_FALSE(turned.rgba.empty());
    const int right = countRed(turned, 400, 0, 800, 800);
    const int left = countRed(turned, 0, 0, 400, 800);
    if (dragPixels > 0) {
        EXPECT_GT(right - left, 5000);
    } else {
        EXPECT_GT(left - right, 5000);
    }

    inputState.dragTotalX = 0;
    Image back = frameAfter(kSettle);
    EXPECT_EQ(countDifferentPixels(back, before, 1e-3f), 0);
}

INSTANTIATE_TEST_SUITE_P(Directions, DragTest, ::testing::Values(157, -157));

// Wheel forward brings the camera closer (the model covers more pixels), backward further.
class WheelTest : public RenderFrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(WheelTest, WheelMovesTheCamera) {
    const int notches = GetParam();
    ASSERT_NO_FATAL_FAILURE(create(kFlatEffect, cube()));
    Image before = frameAfter(1);
    inputState.wheelNotches = notches;
    Image after = frameAfter(kSettle);
    ASSERT_FALSE(after.rgba.empty());
    EXPECT_EQ(inputState.wheelNotches, 0);
    const int covered = countRed(before);
    const int coveredAfter = countRed(after);
    EXPECT_GT(covered, 10000);
    if (notches > 0) {
        EXPECT_GT(coveredAfter, covered * 5 / 4);
    } else {
        EXPECT_LT(coveredAfter, covered * 4 / 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Notches, WheelTest, ::testing::Values(4, -4));

// With the project's effect: the lit model differs from the background, and its glow reaches
// past its silhouette into the background, fading out with distance.
TEST_F(RenderFrameTest, GlowSpreadsPastTheModelsEdge) {
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), cube()));
    Image image = frameAfter(1);
    ASSERT_FALSE(image.rgba.empty());
    EXPECT_FALSE(isClearGrey(image.at(400, 400)));

    // The cube's front face edge, as in the framing test.
    const double cotHalfFov = 1.0 / std::tan(0.5235988 / 2.0);
    const int edge = 400 + static_cast<int>(1.0 / (view->cameraDistance - 1.0) * cotHalfFov * 400.0);
    // Left of the model the light (upper left) makes the strongest highlight.
    const int leftEdge = kSize - 1 - edge;
    const float near = brightness(image.at(leftEdge - 4, 400));
    const float far = brightness(image.at(leftEdge - 16, 400));
    EXPECT_GT(near, 0.6f + 0.01f);
    EXPECT_GT(far, 0.6f + 0.001f);
    EXPECT_GT(near, far);
    EXPECT_TRUE(isClearGrey(image.at(5, 5)));
}

// q fades the model to the background over several frames; a second q brings it back.
TEST_F(RenderFrameTest, QFadesTheModelOutAndBackIn) {
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), cube()));
    Image shown = frameAfter(1);
    ASSERT_FALSE(shown.rgba.empty());
    const float* centre = shown.at(400, 400);
    EXPECT_FALSE(isClearGrey(centre));

    inputState.keyQ = 1;
    Image fading = frameAfter(4);
    EXPECT_EQ(inputState.keyQ, 0);
    EXPECT_GT(view->modelAlpha, 0.0f);
    EXPECT_LT(view->modelAlpha, 1.0f);
    // Part way: neither the model nor the background.
    EXPECT_GT(countDifferentPixels(fading, shown, 0.02f), 10000);
    EXPECT_FALSE(isClearGrey(fading.at(400, 400)));

    Image gone = frameAfter(kSettle);
    int visible = 0;
    for (int y = 0; y < kSize; y += 4) {
        for (int x = 0; x < kSize; x += 4) {
            visible += isClearGrey(gone.at(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(visible, 0);

    inputState.keyQ = 1;
    Image back = frameAfter(kSettle);
    EXPECT_EQ(countDifferentPixels(back, shown, 1e-3f), 0);
}

// w / a raise the specular power / factor: a and w change the highlight of the lit face.
TEST_F(RenderFrameTest, SpecularKeysRestyleTheModel) {
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), cube()));
    Image before = frameAfter(1);
    ASSERT_FALSE(before.rgba.empty());
    const float centreBefore = brightness(before.at(400, 400));

    // Full specular factor: the highlight brightens the face.
    for (int press = 0; press < 5; ++press) {
        inputState.keyA = 1;
        view->advance(inputState);
    }
    Image stronger = frameAfter(kSettle);
    EXPECT_GT(brightness(stronger.at(400, 400)), centreBefore + 0.05f);

    // A high power narrows the highlight: most of the face darkens.
    for (int press = 0; press < 30; ++press) {
        inputState.keyW = 1;
        view->advance(inputState);
    }
    Image sharper = frameAfter(kSettle);
    EXPECT_LT(brightness(sharper.at(400, 400)), brightness(stronger.at(400, 400)) - 0.05f);
}

// ---- The glow passes kept to the glow's reach ----

// One frame's view and model: the blur and composite kept to frameGlowReach must give the
// back buffer of the frame whose glow passes cover the whole target, bit for bit.
struct ReachCase {
    const char* name;
    TestModel (*model)();
    float yaw;
    float zoomShare;  // zoomOffset as a share of the camera distance
    float specPower;
    float specEff;
    float modelAlpha;
    bool wholeTarget;  // the box reaches behind the eye: no pixel can be skipped
};

void PrintTo(const ReachCase& c, std::ostream* out) { *out << c.name; }

// A box away from the file's origin (the bounds always hold the origin, so it stays near one
// corner of them), its corners at coordinates of about a thousand.
TestModel boxAwayFromTheOrigin() {
    TestModel model;
    const float center[3] = {500.25f, -300.5f, 200.125f};
    const float half[3] = {480.0f, 290.0f, 190.0f};
    appendBox(model, center, half);
    return model;
}

// A slab much wider than deep and high, so that the box projects far past the target's sides.
TestModel wideSlab() {
    TestModel model;
    const float half[3] = {6.0f, 0.4f, 0.5f};
    appendBox(model, kOrigin, half);
    return model;
}

// A block far from the file's origin, small beside the bounds as read (which hold the origin):
// the camera frames the bounds, so the block shows small and off the centre, and turns about
// the bounds' centre, not its own.
const float kFarCenter[3] = {2.5f, -1.8f, 0.9f};

TestModel blockFarFromTheOrigin() {
    TestModel model;
    const float half[3] = {0.3f, 0.2f, 0.25f};
    appendBox(model, kFarCenter, half);
    return model;
}

// Two blocks there, one on the upper right of the other: the slabs across the box's diagonals
// cut its empty corners away.
TestModel blocksFarFromTheOrigin() {
    TestModel model;
    const float half[3] = {0.3f, 0.3f, 0.3f};
    appendBox(model, kFarCenter, half);
    const float center[3] = {kFarCenter[0] + 0.4f, kFarCenter[1], kFarCenter[2] + 0.4f};
    const float blockHalf[3] = {0.1f, 0.1f, 0.1f};
    appendBox(model, center, blockHalf);
    return model;
}

const ReachCase kReachCases[] = {
    {"FaceOn", cubeWithNose, 0.0f, 0.0f, 2.0f, 0.5f, 1.0f, false},
    {"TurnedBrightHighlight", cubeWithNose, 0.7f, 0.0f, 4.0f, 1.0f, 1.0f, false},
    {"HalfFaded", cubeWithBlockTopRight, -2.2f, 0.0f, 1.0f, 1.0f, 0.5f, false},
    {"FarAway", cube, 0.3f, -0.6f, 3.0f, 1.0f, 1.0f, false},
    {"AwayFromTheFilesOrigin", boxAwayFromTheOrigin, 1.1f, 0.0f, 2.0f, 1.0f, 1.0f, false},
    {"WiderThanTheTarget", wideSlab, 0.2f, 0.3f, 2.0f, 1.0f, 1.0f, false},
    {"SmallFarFromTheFilesOrigin", blockFarFromTheOrigin, 0.6f, 0.0f, 2.0f, 1.0f, 1.0f, false},
    {"TwoBlocksFarFromTheFilesOrigin", blocksFarFromTheOrigin, 2.3f, 0.2f, 4.0f, 1.0f, 1.0f, false},
    // The eye 1.27 from the centre of the unit cube, turned so that a corner comes nearer.
    {"CornerBehindTheEye", cube, 0.4f, 0.81f, 2.0f, 1.0f, 1.0f, true},
};

// Pixels whose four channels are not the same bits in a and b.
int differingPixels(const Image& a, const Image& b) {
    if (a.rgba.size() != b.rgba.size()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        count += std::memcmp(&a.rgba[i], &b.rgba[i], 4 * sizeof(float)) != 0 ? 1 : 0;
    }
    return count;
}

long long area(const D3D10_RECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); }

class GlowReachTest : public RenderFrameTest, public ::testing::WithParamInterface<ReachCase> {
protected:
    void place(const ReachCase& c, float yawShift) {
        view->yaw = c.yaw + yawShift;
        view->zoomOffset = c.zoomShare * view->cameraDistance;
        view->specPower = c.specPower;
        view->specEff = c.specEff;
        view->modelAlpha = c.modelAlpha;
    }

    Image backBuffer() { return readTexture(resources.device.get(), resources.backBuffer.get()); }
};

TEST_P(GlowReachTest, KeptToTheReachTheFrameIsTheSameBitForBit) {
    const ReachCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), c.model()));
    const GlowReach whole{wholeTarget(), wholeTarget()};

    place(c, 0.0f);
    renderFrameWithin(resources, *view, whole);
    const Image everywhere = backBuffer();
    ASSERT_FALSE(everywhere.rgba.empty());
    dumpImage(everywhere, std::string("GlowReach.") + c.name + ".whole");

    // A frame of another view first, so that what it left outside this frame's rectangles
    // would show.
    place(c, 1.3f);
    renderFrame(resources, *view);
    place(c, 0.0f);
    const GlowReach reach = frameGlowReach(resources, *view);
    renderFrame(resources, *view);
    const Image kept = backBuffer();
    dumpImage(kept, std::string("GlowReach.") + c.name + ".kept");
    EXPECT_EQ(differingPixels(kept, everywhere), 0);

    const long long full = static_cast<long long>(kSize) * kSize;
    if (c.wholeTarget) {
        EXPECT_EQ(area(reach.around), full);
        EXPECT_EQ(area(reach.across), full);
    } else {
        // Something is skipped, and the horizontal blur writes no more than the vertical one.
        EXPECT_LT(area(reach.around), full);
        EXPECT_LE(area(reach.across), area(reach.around));
        EXPECT_GE(reach.across.left, reach.around.left);
        EXPECT_GE(reach.across.top, reach.around.top);
        EXPECT_LE(reach.across.right, reach.around.right);
        EXPECT_LE(reach.across.bottom, reach.around.bottom);
    }
}

INSTANTIATE_TEST_SUITE_P(Views, GlowReachTest, ::testing::ValuesIn(kReachCases),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             return std::string(info.param.name);
                         });

// The rectangles hug the model, not the bounds as read: around a block far from the file's
// origin they reach the blur's 20 texels and the margins (25 pixels in all around, 24 across)
// past its silhouette, within the rounding of a pixel or two, whichever way it is turned.
class GlowReachHugTest : public RenderFrameTest, public ::testing::WithParamInterface<float> {};

TEST_P(GlowReachHugTest, RectanglesHugABlockFarFromTheFilesOrigin) {
    ASSERT_NO_FATAL_FAILURE(create(kFlatEffect, blockFarFromTheOrigin()));
    view->yaw = GetParam();
    renderFrame(resources, *view);
    const Image image = readTexture(resources.device.get(), resources.backBuffer.get());
    ASSERT_FALSE(image.rgba.empty());
    int left = kSize, right = -1, top = kSize, bottom = -1;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!isFlatRed(image.at(x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(countRed(image), 500);
    ASSERT_GT(left, 30);
    ASSERT_LT(right, kSize - 30);
    ASSERT_GT(top, 30);
    ASSERT_LT(bottom, kSize - 30);

    const GlowReach reach = frameGlowReach(resources, *view);
    const int slack = 2;
    EXPECT_NEAR(reach.around.left, left - 25, slack);
    EXPECT_NEAR(reach.around.right, right + 1 + 25, slack);
    EXPECT_NEAR(reach.around.top, top - 25, slack);
    EXPECT_NEAR(reach.around.bottom, bottom + 1 + 25, slack);
    EXPECT_NEAR(reach.across.left, left - 24, slack);
    EXPECT_NEAR(reach.across.right, right + 1 + 24, slack);
    EXPECT_NEAR(reach.across.top, top - 2, slack);
    EXPECT_NEAR(reach.across.bottom, bottom + 1 + 2, slack);
}

INSTANTIATE_TEST_SUITE_P(Turns, GlowReachHugTest, ::testing::Values(0.0f, 0.6f, 1.5f, 2.3f, -1.0f));

// The comparison sees a rectangle that stops short of the blur's reach: kept to the model's box
// alone, the glow's fringe around the silhouette is cut off.
TEST_F(RenderFrameTest, GlowPassesKeptToTheBoxAloneChangeThePicture) {
    ASSERT_NO_FATAL_FAILURE(create(projectEffectText(), cube()));
    view->specEff = 1.0f;
    view->specPower = 2.0f;
    const GlowReach reach = frameGlowReach(resources, *view);
    GlowReach box = reach;
    const LONG blurReach = 20;
    box.across.left += blurReach;
    box.across.right -= blurReach;
    box.around = box.across;
    box.around.top += blurReach;
    box.around.bottom -= blurReach;
    renderFrameWithin(resources, *view, reach);
    const Image kept = readTexture(resources.device.get(), resources.backBuffer.get());
    renderFrameWithin(resources, *view, box);
    const Image cut = readTexture(resources.device.get(), resources.backBuffer.get());
    ASSERT_FALSE(kept.rgba.empty());
    EXPECT_GT(differingPixels(kept, cut), 1000);
}

// ---- Failing creation ----

std::string withoutPassesAfterP0(std::string text) {
    const size_t p1 = text.find("    pass p1");
    return text.substr(0, p1) + "}\n";
}

std::string withRenamedTechnique(std::string text) {
    const size_t at = text.find("technique10 tech");
    return text.replace(at, 16, "technique10 other");
}

std::string withSyntaxError(std::string text) {
    const size_t at = text.find("float4 BlurPS(");
    return text.insert(at, "float4 broken( { return ; }\n");
}

struct EffectCase {
    const char* name;
    bool writeFile;
    std::string (*makeText)(std::string);
    // What the debugger output says (a regular expression): the build's error text with file
    // and line, or the one line of the step that failed.
    const char* expectedOutput;
};

// Shown by GoogleTest in place of the bytes of the record.
void PrintTo(const EffectCase& effectCase, std::ostream* out) { *out << effectCase.name; }

std::string unchanged(std::string text) { return text; }

const EffectCase kEffectCases[] = {
    {"Missing", false, unchanged,
     R"(^multirendertarget\.fx: the effect file cannot be opened in the current directory\n$)"},
    {"SyntaxError", true, withSyntaxError, R"(multirendertarget\.fx\(\d+)"},
    {"NoTechniqueTech", true, withRenamedTechnique,
     R"(^multirendertarget\.fx: the effect has no technique "tech"\n$)"},
    {"OnlyPassZero", true, withoutPassesAfterP0,
     R"(^multirendertarget\.fx: the effect has no pass 1 of technique "tech"\n$)"},
};

class FailedCreateTest : public ::testing::TestWithParam<EffectCase> {};

TEST_P(FailedCreateTest, CreateFailsAndReleaseLeavesNothing) {
    const EffectCase& effectCase = GetParam();
    ScratchDirectory directory;
    TestWindow window;
    ASSERT_NE(window.handle(), nullptr);
    if (effectCase.writeFile) {
        directory.writeEffect(effectCase.makeText(projectEffectText()));
    }
    TestModel model = cube();
    RenderResources resources;

    ::testing::internal::CaptureStderr();
    const bool created = resources.create(window.handle(), model.vertices, model.indices, model.bounds());
    fflush(stderr);
    const std::string errors = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(created);
    // What came before the effect exists, what comes after does not.
    EXPECT_NE(resources.device.get(), nullptr);
    EXPECT_NE(resources.modelIndexBuffer.get(), nullptr);
    EXPECT_EQ(resources.quadLayout.get(), nullptr);
    EXPECT_TRUE(std::regex_search(errors, std::regex(effectCase.expectedOutput))) << errors;

    resources.release();
    EXPECT_EQ(resources.device.get(), nullptr);
    EXPECT_EQ(PlatformLiveObjectCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, FailedCreateTest, ::testing::ValuesIn(kEffectCases),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
