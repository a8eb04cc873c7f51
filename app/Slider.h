#pragma once
// The stock value slider: a thumb image dragged along a track image (start cap, tiled
// middle, end cap), horizontal or vertical, giving a value from 0 to 1.
#include "app/Widget.h"

namespace Fw {

class Image;
class SliderListener;

class Slider : public Widget {
public:
    explicit Slider(SliderListener* listener);

    // ---- virtual operations added after the widget's, in order ----
    // Clamps to 0..1; the listener is not told.
    virtual void SetValue(double newValue);
    virtual bool ReportsTransparency() { return true; }

    void Draw(Graphics& g) override;
    void MouseLeave() override;
    void MouseMove(int localX, int localY) override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;
    void MouseDown(int localX, int localY, int clickCount) override;
    void MouseUpButton(int localX, int localY, int button, int clicks) override;
    void MouseUpAt(int localX, int localY) override;
    void MouseDrag(int localX, int localY) override;

    // ---- fields, in order ----
    SliderListener* listener;
    double value = 0.0;
    int id = 1;
    Image* trackImage = nullptr;
    Image* thumbImage = nullptr; // without it the slider ignores the mouse and draws no thumb
    bool dragging = false;
    int grabX = 0;
    int grabY = 0;
    bool horizontal = true;

private:
    int Length() const { return horizontal ? width : height; }
    int ThumbSize() const;
    int ThumbStart() const;
    void ChangeCursor();
};

} // namespace Fw
