#pragma once

namespace Fw {

// Receives the events of a push button, identified by the id its owner chose.
// Every operation is empty except the first, which forwards to ButtonPress.
class ButtonListener {
public:
    virtual void ButtonPressWithCount(int id, int count) { ButtonPress(id); }
    virtual void ButtonPress(int id) {}
    virtual void ButtonDepress(int id) {}
    virtual void ButtonHeldTick(int id) {}
    virtual void ButtonMouseEnter(int id) {}
    virtual void ButtonMouseLeave(int id) {}
    virtual void ButtonMouseMove(int id, int x, int y) {}

protected:
    ~ButtonListener() = default;
};

} // namespace Fw
