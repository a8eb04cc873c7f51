/*
 * Composes 2D transforms by putting each step in a fresh identity matrix and folding it into the
 * current one through Multiply.
 */
#include "graphics/Matrix3x3.h"

#include <cmath>

namespace Fw {

void Matrix3x3::LoadIdentity() { *this = Matrix3x3(); }

void Matrix3x3::Multiply(Matrix3x3& out, const Matrix3x3& a, const Matrix3x3& b)
{
    // Summed in a local because the callers below pass *this as both input and output.
    Matrix3x3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += a(row, k) * b(k, col);
            r(row, col) = sum;
        }
    out = r;
}

void Matrix3x3::Translate(float tx, float ty)
{
    Matrix3x3 t;
    t(0, 2) = tx;
    t(1, 2) = ty;
    Multiply(*this, t, *this);
}

void Matrix3x3::Rotate(float radians)
{
    Matrix3x3 r;
    const float c = float(std::cos(double(radians)));
    const float s = float(std::sin(double(radians)));
    // A quarter turn takes (1, 0) to (0, -1), anticlockwise where y points down.
    r(0, 0) = c;
    r(0, 1) = s;
    r(1, 0) = -s;
    r(1, 1) = c;
    Multiply(*this, r, *this);
}

void Matrix3x3::Scale(float sx, float sy)
{
    Matrix3x3 s;
    s(0, 0) = sx;
    s(1, 1) = sy;
    Multiply(*this, s, *this);
}

} // namespace Fw
