#pragma once

namespace Fw {

// Row-major: m[0] m[1] m[2] / m[3] m[4] m[5] / m[6] m[7] m[8]. A point (x, y) maps to
// (m00 x + m01 y + m02, m10 x + m11 y + m12).
struct Matrix3x3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    float& operator()(int row, int col) { return m[row * 3 + col]; }
    float operator()(int row, int col) const { return m[row * 3 + col]; }

    void LoadIdentity();
    // out = a x b in single precision; out may alias a or b.
    static void Multiply(Matrix3x3& out, const Matrix3x3& a, const Matrix3x3& b);

    // Each operation applies after the existing ones (multiplies on the left).
    void Translate(float tx, float ty);
    void Rotate(float radians);
    void Scale(float sx, float sy);

    void Apply(float x, float y, float& outX, float& outY) const
    {
        outX = m[0] * x + m[1] * y + m[2];
        outY = m[3] * x + m[4] * y + m[5];
    }
    bool operator==(const Matrix3x3&) const = default;
};

} // namespace Fw
