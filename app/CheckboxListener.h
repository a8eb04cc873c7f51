#pragma once

namespace Fw {

// Hears a check box change state; identified by the id its owner gave the box.
class CheckboxListener {
public:
    virtual void CheckboxChecked(int id, bool checked) {}

protected:
    ~CheckboxListener() = default;
};

} // namespace Fw
