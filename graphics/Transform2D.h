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

    // On a fresh transform: the same state, bit for bit, as Scale(sx, sy), RotateDegrees(0),
    // Translate(tx, ty) (a complex transform), without the turn's sine and cosine and the two
    // matrix products. Only for finite sx, sy > 0 and tx, ty of +0 or more (the product turns a
    // -0 offset into +0); otherwise it takes those steps.
    void ScaleTurnedThenTranslate(float sx, float sy, float tx, float ty);
};

} // namespace Fw
