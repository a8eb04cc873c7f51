#pragma once
// The message window at the top of the screen and the item-found window (least form).
#include <string>

class THintWindow {
public:
    void Update() {}
    void ShowText(const std::string& text, const std::string& colour)
    {
        m_text = text;
        m_colour = colour;
    }
    void HideOnClick() {}
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    std::string m_colour;
};

class THOFoundWindow {
public:
    void Update() {}
    bool IsOpen() const { return m_bOpen; }
    bool m_bOpen = false;
};
