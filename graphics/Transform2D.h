#pragma once
#include "graphics/Matrix3x3.h"

namespace Fw {

// A 2D transform that keeps simple sequences (translate, one scale or one rotation,
// translate) unmultiplied, so the drawing context can use the plain, flipped, stretched
// or rotated blits; anything else becomes "complex" and lives only in the matrix.
struct Transform2D {
    Matrix3x3 matrix;
    bool dirty = true;
    bool complex = false;
    bool hasRotation = false;
    bool hasScale = false;
    float beforeX = 0, beforeY = 0;
    float afterX = 0, afterY = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0; // radians

    void Reset();
    void Translate(float tx, float ty);
    void RotateDegrees(float degrees);
    void Scale(float sx, float sy);
    void UpdateMatrix();
};

} // namespace Fw
