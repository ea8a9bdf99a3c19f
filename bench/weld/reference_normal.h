// The references' face normal: the reader's single-precision steps, so that both sides of a
// weld benchmark compute the same normals (mesh/stl_mesh.cpp is the program's).
#pragma once

#include <cmath>

inline void faceNormal(const float* p1, const float* p2, const float* p3, float* n) {
    const float e1[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const float e2[3] = {p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0.0f) {
        n[0] = n[1] = n[2] = 0.0f;
        return;
    }
    n[0] /= length;
    n[1] /= length;
    n[2] /= length;
}
