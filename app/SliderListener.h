#pragma once

namespace Fw {

// Hears a slider move; every operation is empty in the base.
class SliderListener {
public:
    virtual void SliderValueChanged(int id, double value) {}
    virtual void SliderDragStarted(int id) {}
    virtual void SliderDragEnded(int id) {}

protected:
    ~SliderListener() = default;
};

} // namespace Fw
