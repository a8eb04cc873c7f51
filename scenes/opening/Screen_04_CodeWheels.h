#pragma once
// The four code wheels of the coal wagon's box: springs that turn one digit step per click,
// only ever forward, and the reading of where they stand.
#include "studio/hxMotion.h"

#include <array>

class TCodeWheels {
public:
    static constexpr int kWheels = 4;
    static constexpr int kDigits = 9;      // digit steps round a wheel
    static constexpr int kFramesPerStep = 5; // picture frames per digit step
    // Where the wheels stand at the start, and the indices at which the box opens.
    static constexpr std::array<int, kWheels> kStart = {0, 8, 0, 3};
    static constexpr std::array<int, kWheels> kOpen = {0, 7, 7, 3};

    TCodeWheels();

    // One click: the wheel's target moves one digit step on; nothing for another index.
    void Click(int wheel);
    // Advances every wheel by dt; true while any wheel is more than 0.01 from its target.
    bool Step(float dt);
    // Position rounded to the nearest step, modulo kDigits (0 to 8).
    int DigitIndex(int wheel) const;
    bool IsAtOpenPosition() const;
    // The picture frame of the wheel's tiled image.
    float Frame(int wheel) const { return m_wheels[wheel].position * float(kFramesPerStep); }

    float Target(int wheel) const { return m_wheels[wheel].target; }
    // The saved form of a wheel is its target alone.
    float& TargetRef(int wheel) { return m_wheels[wheel].target; }
    float Position(int wheel) const { return m_wheels[wheel].position; }
    // A target read from a save. Values that are not finite or lie far outside what clicks
    // can reach are kept out: they would break the step rounding.
    void SetTarget(int wheel, float target);

private:
    std::array<hxSpring, kWheels> m_wheels;
};
