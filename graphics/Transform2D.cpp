/*
 * Collects translations, scales and turns in plain fields for as long as it can, and works on the
 * matrix alone once complex is set. While simple, a change marks the matrix dirty and UpdateMatrix
 * rebuilds it from the fields; once complex, further steps multiply straight into it.
 */
#include "graphics/Transform2D.h"

#include <cmath>

namespace Fw {

void Transform2D::Reset()
{
    dirty = true;
    complex = false;
    hasRotation = false;
    hasScale = false;
    beforeX = beforeY = 0;
    afterX = afterY = 0;
    scaleX = scaleY = 1;
    rotation = 0;
}

void Transform2D::Translate(float tx, float ty)
{
    if (complex) {
        matrix.Translate(tx, ty);
        return;
    }
    dirty = true;
    // A translation before any scale or turn is kept apart from one after it: 5, then a turn, then
    // 3 leaves beforeX = 5 and afterX = 3.
    if (hasRotation || hasScale) {
        afterX += tx;
        afterY += ty;
    } else {
        beforeX += tx;
        beforeY += ty;
    }
}

void Transform2D::RotateDegrees(float degrees)
{
    const float r = degrees * 0.017453292f;
    if (complex) {
        matrix.Rotate(r);
        return;
    }
    if (hasScale) {
        complex = true;
        // The scale collected so far must be in the matrix before the turn is multiplied in, or it
        // would be lost.
        UpdateMatrix();
        matrix.Rotate(r);
        return;
    }
    rotation += r;
    dirty = true;
    hasRotation = true;
}

void Transform2D::Scale(float sx, float sy)
{
    if (complex) {
        matrix.Scale(sx, sy);
        return;
    }
    // Only a plain left-right mirror stays simple among negative scales.
    if (hasRotation || beforeX != 0 || beforeY != 0 || (sx < 0 && scaleX * sx != -1.0f) || sy < 0) {
        // On a fresh transform Scale(-1, 1) stays simple, while Scale(-2, 1) ends up here.
        complex = true;
        UpdateMatrix();
        matrix.Scale(sx, sy);
        return;
    }
    scaleX *= sx;
    scaleY *= sy;
    dirty = true;
    hasScale = true;
}

void Transform2D::UpdateMatrix()
{
    if (!dirty)
        return;
    matrix.LoadIdentity();
    matrix(0, 2) = beforeX;
    matrix(1, 2) = beforeY;
    dirty = false;
    // Scale and turn exclude each other here, because adding one to the other goes complex. A
    // scale after a leading translation does so too, which is why the diagonal can be written
    // directly.
    if (hasScale) {
        matrix(0, 0) = scaleX;
        matrix(1, 1) = scaleY;
    } else if (hasRotation) {
        matrix.Rotate(rotation);
    }
    if (afterX != 0 || afterY != 0)
        matrix.Translate(afterX, afterY);
}

void Transform2D::ScaleTurnedThenTranslate(float sx, float sy, float tx, float ty)
{
    const bool plain = std::isfinite(sx) && std::isfinite(sy) && std::isfinite(tx) && std::isfinite(ty) && sx > 0 &&
                       sy > 0 && !std::signbit(tx) && !std::signbit(ty);
    if (!plain || dirty != true || complex || hasRotation || hasScale || beforeX != 0 || beforeY != 0 ||
        afterX != 0 || afterY != 0 || scaleX != 1 || scaleY != 1 || rotation != 0) {
        Scale(sx, sy);
        RotateDegrees(0);
        Translate(tx, ty);
        return;
    }
    // The products by a turn of 0 (cosine 1, sines +0 and -0) and by the translation only add
    // +0 terms to these entries: every zero of the result is +0.
    scaleX = sx;
    scaleY = sy;
    hasScale = true;
    complex = true;
    dirty = false;
    matrix = Matrix3x3{{sx, 0.0f, tx, 0.0f, sy, ty, 0.0f, 0.0f, 1.0f}};
}

} // namespace Fw
