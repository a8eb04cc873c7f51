#pragma once
// Small numeric helpers shared by the studio widgets and the game: vectors, angles,
// easing curves, a quadratic solver and a damped spring.

constexpr float kHxPi = 3.14159265f;
constexpr float kHxTwoPi = 6.2831855f;

// Normalises v in place and returns its length; 0 (v unchanged) for a null vector.
float NormalizeVector3(float v[3]);
// Direction of (x, y) in 0..2pi.
float GetVectorAngle(float x, float y);
inline float GetVectorAngle(const float v[2]) { return GetVectorAngle(v[0], v[1]); }
// The angle in (-pi, pi].
float WrapAngle(float a);

float SmootherStep(float t);
float CosineEase(float t);
float QuinticEase(float t);

// False without real roots or for a (near) zero a.
bool SolveQuadratic(float a, float b, float c, float* x1, float* x2);

struct hxSpring {
    float k = 1.0f;
    float d = 2.0f;
    float position = 0.0f;
    float target = 0.0f;
    float velocity = 0.0f;
    float settleDistance = 0.001f;
    float settleSpeed = 1e10f;
    bool stopAtTarget = true;
};

void InitSpring(hxSpring& spring);
// Advances by dt (at most 0.1 s) in steps of at most 0.01 s.
void UpdateSpring(hxSpring& spring, float dt);
