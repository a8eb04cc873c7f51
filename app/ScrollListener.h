#pragma once

namespace Fw {

// Hears a scroll position change (the position is a line index, may be fractional).
class ScrollListener {
public:
    virtual void ScrollPositionChanged(int id, double position) {}

protected:
    ~ScrollListener() = default;
};

} // namespace Fw
