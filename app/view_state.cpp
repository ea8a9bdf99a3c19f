#include "app/view_state.h"

#include <cfloat>
#include <cmath>

InputState inputState = {};

namespace {

// Half the vertical field of view: the float nearest pi / 12.
constexpr float kHalfFieldOfView = 0.2617994f;

// Easing factors per frame.
constexpr float kYawEasing = 0.075f;
constexpr float kZoomEasing = 0.075f;
constexpr float kSpecularEasing = 0.1f;
constexpr float kAlphaEasing = 0.15f;

constexpr float kRadiansPerPixel = 0.01f;
constexpr float kZoomStepPerDistance = 0.05f;
constexpr float kSpecPowerStep = 2.0f;
constexpr float kSpecEffStep = 0.1f;

float clampTo(float value, float lo, float hi) {
    if (value > hi) return hi;
    if (value < lo) return lo;
    return value;
}

// The length of the half extents: squares and sum in single precision, (hx² + hz²) + hy²,
// the root in double precision.
float halfDiagonal(const ModelBounds& bounds) {
    float hx = bounds.halfExtents[0];
    float hy = bounds.halfExtents[1];
    float hz = bounds.halfExtents[2];
    float sum = (hx * hx + hz * hz) + hy * hy;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

}  // namespace

float easeToward(float current, float target, float factor) {
    float delta = target - current;
    if (std::fabs(delta) <= 0.001f) return target;
    float step = delta * factor;
    return current + step;
}

ViewState::ViewState(const ModelBounds& bounds) {
    float sine = static_cast<float>(std::sin(static_cast<double>(kHalfFieldOfView)));
    cameraDistance = halfDiagonal(bounds) / sine;
    zoomStep = kZoomStepPerDistance * cameraDistance;
    yaw = 0.0f;
    zoomOffsetTarget = 0.0f;
    zoomOffset = 0.0f;
    specPowerTarget = 2.0f;
    specPower = 2.0f;
    specEffTarget = 0.5f;
    specEff = 0.5f;
    modelAlphaTarget = 1.0f;
    modelAlpha = 1.0f;
}

void ViewState::advance(InputState& input) {
    // Yaw: a drag to the right turns the facing side to the right. Negated in 64 bits, so the
    // most negative drag total has a positive counterpart.
    float yawTarget = static_cast<float>(-static_cast<int64_t>(input.dragTotalX)) * kRadiansPerPixel;
    yawTarget = clampTo(yawTarget, -FLT_MAX, FLT_MAX);
    yaw = easeToward(yaw, yawTarget, kYawEasing);

    // Zoom: each notch forward brings the eye closer by one step; no bound short of the float range.
    zoomOffsetTarget =
        clampTo(static_cast<float>(input.wheelNotches) * zoomStep + zoomOffsetTarget, -FLT_MAX, FLT_MAX);
    zoomOffset = easeToward(zoomOffset, zoomOffsetTarget, kZoomEasing);

    // Keys: one step per frame at most; opposite keys in the same frame cancel.
    specPowerTarget =
        clampTo(specPowerTarget + kSpecPowerStep * static_cast<float>(input.keyW - input.keyS), 0.0f, 100.0f);
    specEffTarget =
        clampTo(specEffTarget + kSpecEffStep * static_cast<float>(input.keyA - input.keyD), 0.0f, 1.0f);
    if (input.keyQ) modelAlphaTarget = modelAlphaTarget > 0.0f ? 0.0f : 1.0f;

    // The per-frame input is consumed; the drag total and the last x carry on.
    input.wheelNotches = 0;
    input.keyW = 0;
    input.keyS = 0;
    input.keyA = 0;
    input.keyD = 0;
    input.keyQ = 0;

    specPower = easeToward(specPower, specPowerTarget, kSpecularEasing);
    specEff = easeToward(specEff, specEffTarget, kSpecularEasing);
    modelAlpha = easeToward(modelAlpha, modelAlphaTarget, kAlphaEasing);
}
