// Tests of app/view_state.cpp: the easing and the view state's step from frame to frame.
#include "app/view_state.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Bounds with the given half extents about the origin.
ModelBounds boundsWithHalfExtents(float hx, float hy, float hz) {
    ModelBounds bounds = {};
    bounds.halfExtents[0] = hx;
    bounds.halfExtents[1] = hy;
    bounds.halfExtents[2] = hz;
    return bounds;
}

// Runs one frame with the given per-frame input.
void frameWith(ViewState& view, InputState input) { view.advance(input); }

InputState keys(int w, int s, int a, int d, int q) {
    InputState input = {};
    input.keyW = w;
    input.keyS = s;
    input.keyA = a;
    input.keyD = d;
    input.keyQ = q;
    return input;
}

struct EaseCase {
    float current;
    float target;
    float factor;
    float expected;
};

void PrintTo(const EaseCase& c, std::ostream* os) {
    *os << "easeToward(" << c.current << ", " << c.target << ", " << c.factor << ")";
}

class EaseTowardTest : public testing::TestWithParam<EaseCase> {};

TEST_P(EaseTowardTest, MovesTheFractionOrLandsWithinTheThreshold) {
    const EaseCase& c = GetParam();
    EXPECT_EQ(easeToward(c.current, c.target, c.factor), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EaseTowardTest,
                         testing::Values(EaseCase{0.0f, 1.0f, 0.1f, 0.1f},      // a tenth of the way up
                                         EaseCase{1.0f, 0.0f, 0.15f, 0.85f},    // and down
                                         EaseCase{0.0f, 0.001f, 0.5f, 0.001f},  // exactly 0.001 away lands
                                         EaseCase{1.0f, 1.0005f, 0.075f,
                                                  1.0005f},  // within the threshold lands
                                         EaseCase{0.0f, -0.001f, 0.5f, -0.001f},   // on both sides
                                         EaseCase{0.0f, 0.0011f, 0.5f, 0.00055f},  // just outside still eases
                                         EaseCase{5.0f, 5.0f, 0.1f, 5.0f}));       // settled stays settled

TEST(ViewStateTest, FramingFollowsTheHalfDiagonalAndTheHalfFieldOfView) {
    // The half extents 3, 4, 12 have the diagonal 13; sin of the float nearest pi / 12 is
    // 0.258819043..., so the model is framed from about 3.8637 times that.
    ViewState view(boundsWithHalfExtents(3.0f, 4.0f, 12.0f));
    EXPECT_EQ(view.cameraDistance, 0x1.91d33cp+5f);  // 50.228142
    EXPECT_EQ(view.zoomStep, 0.05f * view.cameraDistance);
    float nearestFloatToPiOver12 = static_cast<float>(3.14159265358979323846 / 12.0);
    float sine = static_cast<float>(std::sin(static_cast<double>(nearestFloatToPiOver12)));
    EXPECT_EQ(view.cameraDistance, 13.0f / sine);
}

TEST(ViewStateTest, FramingSumsTheSquaresInItsOwnOrder) {
    // For these extents (hx² + hz²) + hy² rounds to a different root than the other orders
    // (4.7533259 from (hx² + hy²) + hz²).
    ViewState view(boundsWithHalfExtents(2.1659939289093018f, 4.221165657043457f, 0.29040786623954773f));
    float r = 4.753325462341309f;
    EXPECT_EQ(view.cameraDistance, 0x1.25d8d6p+4f);
    EXPECT_EQ(view.cameraDistance, r / 0x1.0907dcp-2f);
}

TEST(ViewStateTest, StartsAtItsInitialValues) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(view.yaw, 0.0f);
    EXPECT_EQ(view.zoomOffsetTarget, 0.0f);
    EXPECT_EQ(view.zoomOffset, 0.0f);
    EXPECT_EQ(view.specPowerTarget, 2.0f);
    EXPECT_EQ(view.specPower, 2.0f);
    EXPECT_EQ(view.specEffTarget, 0.5f);
    EXPECT_EQ(view.specEff, 0.5f);
    EXPECT_EQ(view.modelAlphaTarget, 1.0f);
    EXPECT_EQ(view.modelAlpha, 1.0f);
}

TEST(ViewStateTest, AdvanceClearsThePerFrameInputAndKeepsTheDrag) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    InputState input = keys(1, 1, 1, 1, 1);
    input.wheelNotches = 3;
    input.dragTotalX = -40;
    input.lastMouseX = 17;
    view.advance(input);
    EXPECT_EQ(input.wheelNotches, 0);
    EXPECT_EQ(input.keyW, 0);
    EXPECT_EQ(input.keyS, 0);
    EXPECT_EQ(input.keyA, 0);
    EXPECT_EQ(input.keyD, 0);
    EXPECT_EQ(input.keyQ, 0);
    EXPECT_EQ(input.dragTotalX, -40);
    EXPECT_EQ(input.lastMouseX, 17);
}

TEST(ViewStateTest, OppositeKeysInOneFrameCancel) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    frameWith(view, keys(1, 1, 1, 1, 0));
    EXPECT_EQ(view.specPowerTarget, 2.0f);
    EXPECT_EQ(view.specEffTarget, 0.5f);
}

TEST(ViewStateTest, SpecularFactorRisesToExactlyOne) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    const float expected[] = {0.6f, 0.7f, 0.8f, 0.9f};
    for (float target : expected) {
        frameWith(view, keys(0, 0, 1, 0, 0));
        EXPECT_NEAR(view.specEffTarget, target, 1e-6f);
    }
    // The fifth step lands at 1.0000001 in single precision and is held at 1.
    frameWith(view, keys(0, 0, 1, 0, 0));
    EXPECT_EQ(view.specEffTarget, 1.0f);
    frameWith(view, keys(0, 0, 1, 0, 0));
    EXPECT_EQ(view.specEffTarget, 1.0f);
}

TEST(ViewStateTest, SpecularFactorFallsThroughASmallRemainderToExactlyZero) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    const float expected[] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (float target : expected) {
        frameWith(view, keys(0, 0, 0, 1, 0));
        EXPECT_NEAR(view.specEffTarget, target, 1e-6f);
    }
    // Five steps of 0.1 from 0.5 leave 2^-26 (about 1.5e-8), not 0; the sixth is held at 0.
    frameWith(view, keys(0, 0, 0, 1, 0));
    EXPECT_EQ(view.specEffTarget, 0x1p-26f);
    frameWith(view, keys(0, 0, 0, 1, 0));
    EXPECT_EQ(view.specEffTarget, 0.0f);
}

TEST(ViewStateTest, SpecularPowerStopsAtHundredAndAtZero) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    for (int frame = 0; frame < 49; ++frame) frameWith(view, keys(1, 0, 0, 0, 0));
    EXPECT_EQ(view.specPowerTarget, 100.0f);
    frameWith(view, keys(1, 0, 0, 0, 0));
    EXPECT_EQ(view.specPowerTarget, 100.0f);
    for (int frame = 0; frame < 51; ++frame) frameWith(view, keys(0, 1, 0, 0, 0));
    EXPECT_EQ(view.specPowerTarget, 0.0f);
}

TEST(ViewStateTest, SpecularPowerGlidesAndSettlesExactly) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    frameWith(view, keys(1, 0, 0, 0, 0));
    EXPECT_EQ(view.specPowerTarget, 4.0f);
    EXPECT_NEAR(view.specPower, 2.2f, 1e-6f);  // a tenth of the way, in the same frame
    int frames = 1;
    while (view.specPower != 4.0f && frames < 200) {
        frameWith(view, {});
        ++frames;
    }
    EXPECT_EQ(view.specPower, 4.0f);
    EXPECT_LT(frames, 100);
}

TEST(ViewStateTest, QFlipsTheTargetNotTheValue) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    frameWith(view, keys(0, 0, 0, 0, 1));
    EXPECT_EQ(view.modelAlphaTarget, 0.0f);
    EXPECT_EQ(view.modelAlpha, 0.85f);
    frameWith(view, {});
    float halfway = view.modelAlpha;
    EXPECT_LT(halfway, 0.85f);
    // A second q before the fade has finished sends it back up from where it is.
    frameWith(view, keys(0, 0, 0, 0, 1));
    EXPECT_EQ(view.modelAlphaTarget, 1.0f);
    EXPECT_GT(view.modelAlpha, halfway);
    EXPECT_LT(view.modelAlpha, 1.0f);
}

TEST(ViewStateTest, YawFollowsTheWholeDragWithoutWrapping) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    InputState input = {};
    input.dragTotalX = 100;  // a drag to the right turns the model the negative way
    view.advance(input);
    EXPECT_FLOAT_EQ(view.yaw, -0.075f);
    // A long drag is turned through whole, never the short way round.
    input.dragTotalX = 100000;
    for (int frame = 0; frame < 400; ++frame) view.advance(input);
    EXPECT_EQ(view.yaw, -1000.0f);
}

TEST(ViewStateTest, YawOfTheMostNegativeDragIsPositive) {
    ViewState view(boundsWithHalfExtents(1.0f, 1.0f, 1.0f));
    InputState input = {};
    input.dragTotalX = INT32_MIN;
    view.advance(input);
    EXPECT_GT(view.yaw, 0.0f);
    EXPECT_FLOAT_EQ(view.yaw, 2147483648.0f * 0.01f * 0.075f);
}

TEST(ViewStateTest, WheelNotchesMoveTheZoomTargetBySteps) {
    ViewState view(boundsWithHalfExtents(3.0f, 4.0f, 12.0f));
    InputState input = {};
    input.wheelNotches = 2;
    view.advance(input);
    EXPECT_EQ(view.zoomOffsetTarget, 2.0f * view.zoomStep);
    EXPECT_EQ(view.zoomOffset, 2.0f * view.zoomStep * 0.075f);
    input.wheelNotches = -3;
    view.advance(input);
    EXPECT_FLOAT_EQ(view.zoomOffsetTarget, -view.zoomStep);
    float target = view.zoomOffsetTarget;
    view.advance(input);  // the notches were consumed: no further change
    EXPECT_EQ(view.zoomOffsetTarget, target);
}

}  // namespace
