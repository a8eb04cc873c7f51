#pragma once
#include <cstddef>
#include <vector>

namespace Fw {

// How the cels of an image strip play as an animation. Delays are in the unit of the
// resource attributes that describe the animation; nothing here interprets them.
class CelAnimation {
public:
    enum Type { None = 0, Once = 1, PingPong = 2, Loop = 3 };

    int type = None;
    int frameDelay = 1;          // delay of a frame without a delay of its own
    int frameCount = 1;
    std::vector<int> perFrameDelays; // empty: every frame uses frameDelay
    std::vector<int> frameMap;       // cel shown at each frame; empty: frame i shows cel i
    int cycleTime = 0;               // sum of all frame delays, set by Compute

    // Sets the delay of one frame, growing the per-frame list with zeros as needed.
    void SetCelDelay(int index, int delay);
    // Finishes the record once its attributes are read.
    void Compute(int celCount, int beginDelay, int endDelay);
};

} // namespace Fw
