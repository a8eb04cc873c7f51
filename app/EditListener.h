#pragma once
#include <string>

namespace Fw {

// Filters what goes into an edit box and hears of Return and clicks.
class EditListener {
public:
    virtual void EditTextEntered(int id, const std::string& text) {}
    virtual bool AllowKey(int id, int key) { return true; }
    virtual bool AllowChar(int id, char ch) { return true; }
    // Refusing undoes the edit that produced the text.
    virtual bool AllowText(int id, const std::string& text) { return true; }
    virtual void EditClicked() {}

protected:
    ~EditListener() = default;
};

} // namespace Fw
