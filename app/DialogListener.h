#pragma once

namespace Fw {

// Receives the button events of a message dialog; both empty in the base.
class DialogListener {
public:
    virtual void DialogButtonPress(int dialogId, int buttonId) {}
    virtual void DialogButtonDepress(int dialogId, int buttonId) {}

protected:
    ~DialogListener() = default;
};

} // namespace Fw
