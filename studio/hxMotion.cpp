/*
 * Works on plain floats and keeps no state of its own: vector lengths and angles, easing curves
 * that take 0..1 to 0..1, a quadratic solver and a damped spring. Angles are in radians. The
 * spring's state lives in the caller's hxSpring, which InitSpring fills in and UpdateSpring then
 * carries toward its target in small time steps.
 */
#include "studio/hxMotion.h"

#include <algorithm>
#include <cmath>

float NormalizeVector3(float v[3])
{
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (s > 0.0001f) {
        const float l = std::sqrt(s);
        v[0] /= l;
        v[1] /= l;
        v[2] /= l;
        return l;
    }
    // Tiny vectors are scaled up first so that their squares do not vanish.
    const float m = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
    if (m <= 1e-10f)
        return 0.0f;
    float w[3] = {v[0] / m, v[1] / m, v[2] / m};
    const float l = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    v[0] = w[0] / l;
    v[1] = w[1] / l;
    v[2] = w[2] / l;
    return m * l;
}

float GetVectorAngle(float x, float y)
{
    const float l = std::sqrt(x * x + y * y);
    // A near-null vector keeps x undivided, so (0, 0) gives acos(0), a quarter turn.
    float c = l > 0.0001f ? x / l : x;
    // Rounding can push x / l just past 1, where acos gives NaN.
    c = std::clamp(c, -1.0f, 1.0f);
    const float a = std::acos(c);
    return y < 0.0f ? kHxTwoPi - a : a;
}

float WrapAngle(float a)
{
    // floor brings negative angles into 0..2pi too; the upper half then moves down, so 4 becomes
    // about -2.28.
    float b = a - std::floor(a / kHxTwoPi) * kHxTwoPi;
    if (b < 0.0f)
        b += kHxTwoPi;
    if (b > kHxTwoPi)
        b -= kHxTwoPi;
    if (b > kHxPi)
        b -= kHxTwoPi;
    return b;
}

float SmootherStep(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float CosineEase(float t)
{
    return (std::sin(kHxPi * t - kHxPi * 0.5f) + 1.0f) * 0.5f;
}

float QuinticEase(float t)
{
    const float t2 = t * t;
    return -3.0f * t2 * t2 * t + 7.5f * t2 * t2 - 8.0f * t2 * t + 4.5f * t2;
}

bool SolveQuadratic(float a, float b, float c, float* x1, float* x2)
{
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return false;
    if (std::fabs(2.0f * a) <= 1e-6f)
        return false;
    const float r = std::sqrt(d);
    *x1 = (r - b) / (2.0f * a);
    *x2 = (-b - r) / (2.0f * a);
    return true;
}

void InitSpring(hxSpring& s)
{
    s.velocity = 0.0f;
    s.target = 0.0f;
    s.position = 0.0f;
    s.settleDistance = 0.001f;
    s.settleSpeed = 1e10f;
    s.stopAtTarget = true;
    s.k = 1.0f;
    // Critical damping for unit mass; a caller that changes k must recompute d to keep it.
    s.d = 2.0f * std::sqrt(s.k);
}

void UpdateSpring(hxSpring& s, float dt)
{
    float delta = s.position - s.target;
    // With the huge settleSpeed from InitSpring, the distance alone decides.
    if (std::fabs(delta) < s.settleDistance && std::fabs(s.velocity) < s.settleSpeed) {
        s.position = s.target;
        s.velocity = 0.0f;
        return;
    }
    dt = std::min(dt, 0.1f);
    if (dt <= 0.0f)
        return;
    float t = 0.0f;
    do {
        const float h = std::min(dt - t, 0.01f);
        s.velocity += (-s.k * delta - s.d * s.velocity) * h;
        s.position += s.velocity * h;
        const float next = s.position - s.target;
        // A changed sign means this step crossed the target: the spring stops there instead of
        // swinging back.
        if (s.stopAtTarget && ((delta >= 0.0f && next <= 0.0f) || (delta <= 0.0f && next >= 0.0f))) {
            s.position = s.target;
            s.velocity = 0.0f;
            return;
        }
        t += h;
        delta = next;
    } while (t < dt);
}
