// The 2D affine transform of the canvas: x' = a·x + c·y + e, y' = b·x + d·y + f.
#pragma once

namespace Tavrik {

struct Matrix {
    // Stored in this order: a, c, e, b, d, f.
    float a = 1;
    float c = 0;
    float e = 0;
    float b = 0;
    float d = 1;
    float f = 0;

    static Matrix Identity() noexcept { return {}; }
    static Matrix Scaling(float sx, float sy) noexcept { return {sx, 0, 0, 0, sy, 0}; }
    static Matrix Translation(float tx, float ty) noexcept { return {1, 0, tx, 0, 1, ty}; }
    // Positive angles turn clockwise on the screen (y down): x' = x·cos − y·sin, y' = x·sin + y·cos.
    static Matrix Rotation(float degrees) noexcept;

    // this × other: `other` acts on coordinates first, then this matrix.
    Matrix operator*(const Matrix& other) const noexcept;

    // Multiplies `matrix` on the right by a rotation of `degrees` about (cx, cy).
    static void RotateAbout(Matrix& matrix, float degrees, float cx, float cy) noexcept;

    float MapX(float x, float y) const noexcept { return a * x + c * y + e; }
    float MapY(float x, float y) const noexcept { return b * x + d * y + f; }

    // Two matrices are the same only when all six values compare equal (so a NaN always differs).
    bool operator==(const Matrix& o) const noexcept {
        return a == o.a && c == o.c && e == o.e && b == o.b && d == o.d && f == o.f;
    }
};

}  // namespace Tavrik
