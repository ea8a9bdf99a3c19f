// The input gathered by the window procedure and the eased view and effect parameters it drives.
#pragma once

#include <cstdint>

#include "mesh/stl_mesh.h"

// Input recorded by windowProc between two frames. All zero at start.
struct InputState {
    int32_t lastMouseX;    // x of the last left-button press or drag move; never cleared
    int32_t dragTotalX;    // pixels dragged to the right with the left button since start; never cleared
    int32_t wheelNotches;  // wheel notches since the last frame (forward positive)
    int32_t keyW;          // 1 when 'w' arrived since the last frame
    int32_t keyS;
    int32_t keyA;
    int32_t keyD;
    int32_t keyQ;
};

// The one input record of the process: windowProc writes it inside message dispatch, the main
// loop hands it to ViewState::advance between messages.
extern InputState inputState;

// Moves `current` the fraction `factor` of the way to `target`, in single precision; within
// 0.001 of the target (inclusive) it lands exactly on the target.
float easeToward(float current, float target, float factor);

// The camera and effect values of the frame, each eased toward its target once per frame.
struct ViewState {
    // Frames the model: the camera distance at which a sphere of the bounds' half-diagonal
    // just fills the vertical field of view (pi / 6).
    explicit ViewState(const ModelBounds& bounds);

    // Once per frame: turns the input since the last frame into targets, clears the per-frame
    // input (wheel and keys; the drag total and last x stay) and eases every animated value.
    void advance(InputState& input);

    float cameraDistance;    // fixed
    float zoomStep;          // fixed: 5 % of the distance per wheel notch
    float yaw;               // radians about the vertical axis, eased toward the drag
    float zoomOffsetTarget;  // how far the eye has been wheeled toward the model
    float zoomOffset;
    float specPowerTarget;  // "specPower", 0 to 100
    float specPower;
    float specEffTarget;  // "specEff", 0 to 1
    float specEff;
    float modelAlphaTarget;  // "modelAlpha", 1 or 0
    float modelAlpha;
};
