// D3DX10 matrix helpers against values worked out by hand from the published formulas.
#include <d3dx10math.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct MatrixCase {
    const char* name;
    D3DXMATRIX (*make)();
    D3DXMATRIX expected;
};

void expectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "element _" << r + 1 << c + 1;
}

D3DXMATRIX translation() {
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixTranslation(&m, 1.5f, -2.0f, 3.0f), &m);
    return m;
}
D3DXMATRIX rotationXQuarter() {
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixRotationX(&m, 1.5707964f), &m);
    return m;
}
D3DXMATRIX rotationYThird() {
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixRotationY(&m, 3.14159265f / 6), &m);
    return m;
}
// Translate then rotate about X by 90 degrees: with row vectors the left factor acts first,
// so the translation is turned as well (row 4 = (1, 2, 3) x R).
D3DXMATRIX translateThenRotate() {
    D3DXMATRIX t, r, m;
    D3DXMatrixTranslation(&t, 1, 2, 3);
    D3DXMatrixRotationX(&r, 1.5707964f);
    EXPECT_EQ(D3DXMatrixMultiply(&m, &t, &r), &m);
    return m;
}
// The output may be one of the inputs.
D3DXMATRIX multiplyInPlace() {
    D3DXMATRIX a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX b(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    D3DXMatrixMultiply(&a, &a, &b);
    return a;
}
// Eye at (0, 0, -5) looking at the origin: plain translation by +5 in z.
D3DXMATRIX lookAtAlongZ() {
    D3DXMATRIX m;
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
    EXPECT_EQ(D3DXMatrixLookAtLH(&m, &eye, &at, &up), &m);
    return m;
}
// Eye at (3, 0, 0) looking at the origin: view z = -x, view x = +z... worked out:
// zaxis = (-1, 0, 0), xaxis = normal(up x zaxis) = (0, 0, 1), yaxis = zaxis x xaxis = (0, 1, 0).
D3DXMATRIX lookAtFromSide() {
    D3DXMATRIX m;
    D3DXVECTOR3 eye(3, 0, 0), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    return m;
}
// fovy 90 degrees, aspect 2, near 1, far 3: yScale = 1, xScale = 0.5, zf/(zf-zn) = 1.5,
// -zn*zf/(zf-zn) = -1.5.
D3DXMATRIX perspective() {
    D3DXMATRIX m;
    EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&m, 1.5707964f, 2.0f, 1.0f, 3.0f), &m);
    return m;
}

const float kC30 = std::sqrt(3.0f) / 2;

const MatrixCase kCases[] = {
    {"Translation", translation, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 3, 1)},
    {"RotationX", rotationXQuarter, D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1)},
    {"RotationY", rotationYThird, D3DXMATRIX(kC30, 0, -0.5f, 0, 0, 1, 0, 0, 0.5f, 0, kC30, 0, 0, 0, 0, 1)},
    {"TranslateThenRotate", translateThenRotate,
     D3DXMATRIX(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 1, -3, 2, 1)},
    {"MultiplyInPlace", multiplyInPlace, D3DXMATRIX(7, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1)},
    {"LookAtAlongZ", lookAtAlongZ, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)},
    {"LookAtFromSide", lookAtFromSide, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 3, 1)},
    {"PerspectiveFov", perspective, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0)},
};

class MatrixHelper : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(MatrixHelper, MatchesHandComputedValues) {
    expectMatrixNear(GetParam().make(), GetParam().expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(D3DX, MatrixHelper, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The base world matrix of the viewer: center (10, 20, 30), T x RotationX(-pi/2) takes the file
// point (10, 20, 31) to about (0, 1, 0) and (10, 21, 30) to about (0, 0, -1).
TEST(MatrixHelpers, RowVectorProductMovesPointsLeftFactorFirst) {
    D3DXMATRIX t, r, world;
    D3DXMatrixTranslation(&t, -10, -20, -30);
    D3DXMatrixRotationX(&r, -1.5707964f);
    D3DXMatrixMultiply(&world, &t, &r);
    auto transform = [&](float x, float y, float z, float out[3]) {
        for (int c = 0; c < 3; ++c)
            out[c] = x * world.m[0][c] + y * world.m[1][c] + z * world.m[2][c] + world.m[3][c];
    };
    float a[3], b[3];
    transform(10, 20, 31, a);
    transform(10, 21, 30, b);
    EXPECT_NEAR(a[0], 0, 1e-6f);
    EXPECT_NEAR(a[1], 1, 1e-6f);
    EXPECT_NEAR(a[2], 0, 1e-6f);
    EXPECT_NEAR(b[0], 0, 1e-6f);
    EXPECT_NEAR(b[1], 0, 1e-6f);
    EXPECT_NEAR(b[2], -1, 1e-6f);
}

// The projection maps view depth zn to clip depth 0 and zf to 1 (after the divide by w = z).
TEST(MatrixHelpers, PerspectiveMapsNearAndFarToZeroAndOne) {
    D3DXMATRIX p;
    D3DXMatrixPerspectiveFovLH(&p, 0.5235988f, 1.0f, 0.1f, 20.0f);
    for (float z : {0.1f, 20.0f}) {
        float clipZ = z * p._33 + p._43;
        float clipW = z * p._34 + p._44;
        EXPECT_NEAR(clipZ / clipW, z == 0.1f ? 0.0f : 1.0f, 1e-5f);
    }
    EXPECT_NEAR(p._22, 1.0f / std::tan(0.5235988f / 2), 1e-5f);
}

TEST(MatrixHelpers, MatrixAccessorsShareStorage) {
    D3DXMATRIX m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m._23, 7);
    EXPECT_EQ(m.m[1][2], 7);
    EXPECT_EQ(m(3, 0), 13);
    const float* f = m;
    EXPECT_EQ(f[14], 15);
    static_assert(sizeof(D3DXMATRIX) == 64, "16 floats");
}

}  // namespace
