/*
 * Turns wheel clicks into smooth motion and reads digits back from it. Click only raises a
 * spring's target, Step moves the positions after it, and DigitIndex and IsAtOpenPosition read
 * those positions, so a wheel still turning shows the digit it is passing.
 */
#include "scenes/opening/Screen_04_CodeWheels.h"

#include <cmath>

namespace {
// Far beyond any number of clicks a player makes, small enough for exact steps in a float.
constexpr float kMaxTarget = 1.0e6f;
} // namespace

TCodeWheels::TCodeWheels()
{
    for (int i = 0; i < kWheels; ++i) {
        hxSpring& s = m_wheels[i];
        s.k = 1000.0f;
        s.d = 2.0f * std::sqrt(1000.0f); // critical damping
        s.settleDistance = 0.1f;
        s.settleSpeed = 1.0e10f;
        s.stopAtTarget = true;
        s.position = s.target = float(kStart[i]);
        s.velocity = 0.0f;
    }
}

void TCodeWheels::Click(int wheel)
{
    if (wheel >= 0 && wheel < kWheels)
        m_wheels[wheel].target += 1.0f;
}

bool TCodeWheels::Step(float dt)
{
    bool moving = false;
    for (hxSpring& s : m_wheels) {
        UpdateSpring(s, dt);
        if (std::fabs(s.position - s.target) > 0.01f)
            moving = true;
    }
    return moving;
}

int TCodeWheels::DigitIndex(int wheel) const
{
    const long long step = static_cast<long long>(std::floor(m_wheels[wheel].position + 0.5f));
    // The second modulo keeps negative steps in range: -1 gives 8, while 16 gives 7.
    return int(((step % kDigits) + kDigits) % kDigits);
}

bool TCodeWheels::IsAtOpenPosition() const
{
    for (int i = 0; i < kWheels; ++i)
        if (DigitIndex(i) != kOpen[i])
            return false;
    return true;
}

void TCodeWheels::SetTarget(int wheel, float target)
{
    if (wheel < 0 || wheel >= kWheels)
        return;
    // The position is left alone, so Step turns the wheel to the restored target.
    if (!std::isfinite(target) || std::fabs(target) > kMaxTarget)
        target = float(kStart[wheel]);
    m_wheels[wheel].target = target;
}
