// D3DX10 matrix helpers, from the published formulas of those functions (row vectors,
// left-handed). Single precision throughout, as D3DX computes them.
#include <d3dx10math.h>

#include <cmath>

namespace {

D3DXMATRIX identity() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

D3DXVECTOR3 subtract(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.x - b.x, a.y - b.y, a.z - b.z);
}

D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector stays zero (no division by zero), as D3DXVec3Normalize does.
D3DXVECTOR3 normalize(const D3DXVECTOR3& v) {
    float length = std::sqrt(dot(v, v));
    if (length == 0.0f) return D3DXVECTOR3(0, 0, 0);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

}  // namespace

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
    *pOut = identity();
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

namespace {

// A rotation by `angle` in the plane of axes a and b (row-vector convention): a turns toward b.
D3DXMATRIX* planeRotation(D3DXMATRIX* pOut, int a, int b, FLOAT angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    *pOut = identity();
    pOut->m[a][a] = c;
    pOut->m[a][b] = s;
    pOut->m[b][a] = -s;
    pOut->m[b][b] = c;
    return pOut;
}

}  // namespace

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle) { return planeRotation(pOut, 1, 2, Angle); }

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle) { return planeRotation(pOut, 2, 0, Angle); }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
    // Computed into a temporary so that pOut may alias an input.
    D3DXMATRIX product;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            product.m[row][column] = pM1->m[row][0] * pM2->m[0][column] + pM1->m[row][1] * pM2->m[1][column] +
                                     pM1->m[row][2] * pM2->m[2][column] + pM1->m[row][3] * pM2->m[3][column];
        }
    }
    *pOut = product;
    return pOut;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
    D3DXVECTOR3 zaxis = normalize(subtract(*pAt, *pEye));
    D3DXVECTOR3 xaxis = normalize(cross(*pUp, zaxis));
    D3DXVECTOR3 yaxis = cross(zaxis, xaxis);
    *pOut = D3DXMATRIX(xaxis.x, yaxis.x, zaxis.x, 0, xaxis.y, yaxis.y, zaxis.y, 0, xaxis.z, yaxis.z, zaxis.z,
                       0, -dot(xaxis, *pEye), -dot(yaxis, *pEye), -dot(zaxis, *pEye), 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf) {
    float yScale = 1.0f / std::tan(fovy / 2.0f);
    float xScale = yScale / Aspect;
    *pOut =
        D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0);
    return pOut;
}
