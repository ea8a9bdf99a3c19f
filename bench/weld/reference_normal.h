// The references' face normal and record decode: the reader's single-precision steps, so that
// both sides of a weld benchmark compute the same normals (mesh/stl_mesh.cpp is the program's).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

#include "mesh/stl_mesh.h"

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

// Decodes count 50-byte records (the file's bytes after its 84-byte header) into three
// vertices each, face normals included. Float by float, as the reader does: copied as one
// block, the floats came back in pieces that straddled the block's stores, which stalls every
// record.
inline void decodeReferenceRecords(const char* records, size_t count, ModelVertex* vertices) {
    for (size_t t = 0; t < count; ++t) {
        float p[9];
        for (int k = 0; k < 9; ++k) std::memcpy(&p[k], records + 50 * t + 12 + 4 * k, 4);
        ModelVertex* v = &vertices[3 * t];
        faceNormal(p, p + 3, p + 6, v[0].normal);
        for (int c = 0; c < 3; ++c) {
            std::memcpy(v[c].position, p + 3 * c, 12);
            std::memcpy(v[c].normal, v[0].normal, 12);
        }
    }
}
