#pragma once
// The message window at the top of the screen and the item-found window (least form).
#include "studio/hxGameClock.h"

#include <string>

class THintWindow {
public:
    void Update() {}
    void ShowText(const std::string& text, const std::string& colour)
    {
        m_text = text;
        m_colour = colour;
        m_shownAt = GetGameTime();
    }
    // Game time of the last ShowText, negative before the first.
    double LastShownTime() const { return m_shownAt; }
    void HideOnClick() {}
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    std::string m_colour;
    double m_shownAt = -1000.0;
};

class THOFoundWindow {
public:
    void Update() {}
    bool IsOpen() const { return false; }
};
