#pragma once
// The stock two-state box: toggles on any mouse button and tells its listener. Draws
// from two images, from two rectangles of one sheet image, or from three colours.
#include "app/Widget.h"

namespace Fw {

class CheckboxListener;
class Image;

class Checkbox : public Widget {
public:
    explicit Checkbox(CheckboxListener* listener);

    // ---- virtual operations added after the widget's, in order ----
    virtual void SetChecked(bool isChecked, bool notify);
    virtual bool IsChecked() { return checked; }

    void Draw(Graphics& g) override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;

    // ---- fields, in order ----
    CheckboxListener* listener;
    int id = 1;
    bool checked = false;
    Image* uncheckedImage = nullptr; // also the sheet of the two rectangles
    Image* checkedImage = nullptr;
    Rect checkedRect;
    Rect uncheckedRect;
    Color outlineColor{255, 255, 255, 255};
    Color backgroundColor{80, 80, 80, 255};
    Color checkColor{255, 255, 0, 255};
};

} // namespace Fw
