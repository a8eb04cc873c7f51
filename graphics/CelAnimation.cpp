/*
 * Turns an animation's attributes into a timeline: the order of cels, each frame's delay and the
 * length of a cycle.
 */
#include "graphics/CelAnimation.h"

namespace Fw {

void CelAnimation::SetCelDelay(int index, int delay)
{
    if (index < 0)
        return;
    if (size_t(index) >= perFrameDelays.size())
        perFrameDelays.resize(size_t(index) + 1, 0);
    perFrameDelays[size_t(index)] = delay;
}

void CelAnimation::Compute(int celCount, int beginDelay, int endDelay)
{
    frameCount = celCount < 1 ? 1 : celCount;
    if (frameDelay < 1)
        frameDelay = 1;

    // Runs up and back without repeating either end, as the next cycle starts at cel 0 again: 4
    // cels give 0 1 2 3 2 1.
    if (type == PingPong && frameCount > 1) {
        const int n = frameCount;
        frameMap.clear();
        frameMap.reserve(size_t(2 * n - 2));
        for (int i = 0; i < n; ++i)
            frameMap.push_back(i);
        for (int i = n - 2; i >= 1; --i)
            frameMap.push_back(i);
    }
    if (!frameMap.empty())
        frameCount = int(frameMap.size());

    if (beginDelay > 0)
        SetCelDelay(0, beginDelay);
    // Uses the mapped frameCount, so with those 4 cels the end delay goes to frame 5.
    if (endDelay > 0)
        SetCelDelay(frameCount - 1, endDelay);

    if (!perFrameDelays.empty()) {
        perFrameDelays.resize(size_t(frameCount), 0);
        cycleTime = 0;
        for (int& d : perFrameDelays) {
            // Zeros left by growing the list mean "no delay of its own".
            if (d < 1)
                d = frameDelay;
            cycleTime += d;
        }
    } else {
        cycleTime = frameCount * frameDelay;
    }

    if (!frameMap.empty())
        frameMap.resize(size_t(frameCount), 0);
}

} // namespace Fw
