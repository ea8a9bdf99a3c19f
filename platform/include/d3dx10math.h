// D3DX10 matrix helpers: single-precision 4 x 4 matrices in the row-vector, left-handed
// convention of D3DX. A point p is transformed as p x M, so in A x B the left factor acts first;
// the translation sits in the fourth row (_41, _42, _43). Each function returns its out pointer.
#pragma once

#include <windows.h>

struct D3DXVECTOR3 {
    FLOAT x, y, z;
    D3DXVECTOR3() = default;
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) : x(fx), y(fy), z(fz) {}
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }
};

struct D3DXVECTOR4 {
    FLOAT x, y, z, w;
    D3DXVECTOR4() = default;
    D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}
    operator FLOAT*() { return &x; }
    operator const FLOAT*() const { return &x; }
};

struct D3DXMATRIX {
    union {
        struct {
            FLOAT _11, _12, _13, _14;
            FLOAT _21, _22, _23, _24;
            FLOAT _31, _32, _33, _34;
            FLOAT _41, _42, _43, _44;
        };
        FLOAT m[4][4];
    };
    D3DXMATRIX() = default;
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14, FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
               FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34, FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
        : _11(f11), _12(f12), _13(f13), _14(f14), _21(f21), _22(f22), _23(f23), _24(f24), _31(f31), _32(f32),
          _33(f33), _34(f34), _41(f41), _42(f42), _43(f43), _44(f44) {}
    FLOAT& operator()(UINT row, UINT column) { return m[row][column]; }
    FLOAT operator()(UINT row, UINT column) const { return m[row][column]; }
    operator FLOAT*() { return &_11; }
    operator const FLOAT*() const { return &_11; }
};

// The functions are the exports of D3DX10 (d3dx10_43.dll on Windows): C names, WINAPI.
#ifdef __cplusplus
extern "C" {
#endif

// Translation by (x, y, z): identity with the fourth row (x, y, z, 1).
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Rotation by Angle radians about the X axis, clockwise when looking along +X toward the origin
// (left-handed): rows (1 0 0 0), (0 c s 0), (0 -s c 0), (0 0 0 1).
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle);
// Rotation about the Y axis: rows (c 0 -s 0), (0 1 0 0), (s 0 c 0), (0 0 0 1).
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
// pM1 x pM2. pOut may be one of the inputs.
D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// Left-handed view matrix: zaxis = normal(At - Eye), xaxis = normal(cross(Up, zaxis)),
// yaxis = cross(zaxis, xaxis); rows (xaxis.x yaxis.x zaxis.x 0), (.y), (.z),
// (-dot(xaxis, Eye) -dot(yaxis, Eye) -dot(zaxis, Eye) 1).
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                                      const D3DXVECTOR3* pUp);
// Left-handed perspective projection onto clip depth 0..1: yScale = cot(fovy / 2),
// xScale = yScale / Aspect; rows (xScale 0 0 0), (0 yScale 0 0), (0 0 zf/(zf-zn) 1),
// (0 0 -zn*zf/(zf-zn) 0).
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);

#ifdef __cplusplus
}
#endif
