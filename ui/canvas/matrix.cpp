// Products and rotations of canvas transforms, in single precision as the canvas keeps them.
#include "ui/canvas/matrix.h"

#include <cmath>

namespace Tavrik {

namespace {
// Degrees to radians in single precision, the factor the canvas has always used.
constexpr float kRadiansPerDegree = 0.017453292f;
}  // namespace

Matrix Matrix::Rotation(float degrees) noexcept
{
    const float theta = degrees * kRadiansPerDegree;
    const float cosine = std::cos(theta);
    const float sine = std::sin(theta);
    return {cosine, -sine, 0, sine, cosine, 0};
}

Matrix Matrix::operator*(const Matrix& o) const noexcept
{
    return {a * o.a + c * o.b, a * o.c + c * o.d, a * o.e + c * o.f + e,
            b * o.a + d * o.b, b * o.c + d * o.d, b * o.e + d * o.f + f};
}

void Matrix::RotateAbout(Matrix& matrix, float degrees, float cx, float cy) noexcept
{
    Matrix rotation = Rotation(degrees);
    const float cosine = rotation.a;
    const float sine = rotation.b;
    rotation.e = cx - cx * cosine + cy * sine;
    rotation.f = cy - cx * sine - cy * cosine;
    matrix = matrix * rotation;
}

}  // namespace Tavrik
