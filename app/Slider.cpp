/*
 * Turns mouse input along one axis into a value from 0 to 1 and draws the thumb where that value
 * puts it. A press on the thumb starts a drag and remembers where it was grabbed, moves then
 * update the value and tell the listener, and the release ends the drag. The listener is called
 * without a null check, so a slider with a thumb needs one before it gets mouse input.
 */
#include "app/Slider.h"

#include "app/AppBase.h"
#include "app/SliderListener.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace Fw {

Slider::Slider(SliderListener* sliderListener) : listener(sliderListener) {}

int Slider::ThumbSize() const
{
    if (!thumbImage)
        return 0;
    return horizontal ? thumbImage->width : thumbImage->height;
}

int Slider::ThumbStart() const
{
    // The thumb travels over the length minus its own size, so it stays inside the track: with
    // length 200 and thumb 20, a value of 0.5 gives 90 and 1.0 gives 180.
    return int(double(Length() - ThumbSize()) * value);
}

void Slider::ChangeCursor()
{
    if (!gAppBase)
        return;
    gAppBase->cursorKind = 11;
    gAppBase->OnSetCursor();
}

void Slider::SetValue(double newValue)
{
    value = std::clamp(newValue, 0.0, 1.0);
    InvalidateFull();
}

void Slider::MouseDownButton(int localX, int localY, int button, int clicks)
{
    MouseDown(localX, localY, clicks);
}

void Slider::MouseDown(int localX, int localY, int clickCount)
{
    if (!thumbImage)
        return;
    const int position = horizontal ? localX : localY;
    const int start = ThumbStart();
    // The end is exclusive: a thumb of 20 starting at 90 is hit from 90 to 109.
    if (position >= start && position < start + ThumbSize()) {
        ChangeCursor();
        (horizontal ? grabX : grabY) = position - start;
        dragging = true;
        listener->SliderDragStarted(id);
    } else if (Length() > 0) {
        // Jumps so that the thumb's start lies under the pointer, scaled by the whole
        // length; the listener hears of it at the release.
        SetValue(double(position) / double(Length()));
    }
}

void Slider::MouseDrag(int localX, int localY)
{
    if (!thumbImage || !dragging)
        return;
    const int range = Length() - ThumbSize();
    if (range <= 0)
        return; // the thumb fills the track: nothing to drag over, the value stays
    // Subtracting the grab offset keeps the thumb from jumping to the pointer. With length 200 and
    // thumb 20, a thumb at 90 pressed at 95 has offset 5, and dragging to 140 gives 135 / 180 =
    // 0.75.
    const int position = horizontal ? localX - grabX : localY - grabY;
    const double newValue = std::clamp(double(position) / double(range), 0.0, 1.0);
    // Moves that leave the value as it is, such as those past either end, don't reach the
    // listener.
    if (newValue != value) {
        value = newValue;
        listener->SliderValueChanged(id, value);
        InvalidateFull();
    }
}

void Slider::MouseUpButton(int localX, int localY, int button, int clicks)
{
    MouseUpAt(localX, localY);
}

void Slider::MouseUpAt(int localX, int localY)
{
    dragging = false;
    ChangeCursor();
    if (!thumbImage)
        return; // a slider without a thumb takes no mouse input
    // A release arrives both here and through MouseUpButton, so listeners hear it twice.
    listener->SliderValueChanged(id, value);
    listener->SliderDragEnded(id);
}

void Slider::MouseMove(int localX, int localY)
{
    if (thumbImage)
        ChangeCursor();
}

void Slider::MouseLeave()
{
    if (!dragging)
        ChangeCursor();
}

void Slider::Draw(Graphics& g)
{
    if (trackImage) {
        if (horizontal) {
            const int partWidth = trackImage->width / 3;
            const int partHeight = trackImage->height;
            const int top = (height - partHeight) / 2;
            g.DrawImageRegionAt(trackImage, 0, top, Rect(0, 0, partWidth, partHeight));
            // A track image less than three pixels wide has parts of width 0, which would divide
            // by zero below.
            if (partWidth > 0) {
                Graphics middle(g);
                middle.IntersectClip(partWidth, top, width - 2 * partWidth, partHeight);
                // The count rounds up so that the tiles cover the whole middle, and the clip cuts
                // the excess. With width 100 and parts of 30, the middle is 40 wide and gets (100
                // - 30 - 1) / 30 = 2 tiles.
                for (int i = 0; i < (width - partWidth - 1) / partWidth; ++i)
                    middle.DrawImageRegionAt(trackImage, partWidth + i * partWidth, top,
                                             Rect(partWidth, 0, partWidth, partHeight));
            }
            g.DrawImageRegionAt(trackImage, width - partWidth, top, Rect(2 * partWidth, 0, partWidth, partHeight));
        } else {
            const int partWidth = trackImage->width;
            const int partHeight = trackImage->height / 3;
            g.DrawImageRegionAt(trackImage, 0, 0, Rect(0, 0, partWidth, partHeight));
            if (partHeight > 0) {
                Graphics middle(g);
                middle.IntersectClip(0, partHeight, partWidth, height - 2 * partHeight);
                // Same rounding as in the horizontal case, along the height.
                for (int i = 0; i < (height - partHeight - 1) / partHeight; ++i)
                    middle.DrawImageRegionAt(trackImage, 0, partHeight + i * partHeight,
                                             Rect(0, partHeight, partWidth, partHeight));
            }
            g.DrawImageRegionAt(trackImage, 0, height - partHeight, Rect(0, 2 * partHeight, partWidth, partHeight));
        }
    }
    if (thumbImage) {
        if (horizontal)
            g.DrawImageAt(thumbImage, ThumbStart(), (height - thumbImage->height) / 2);
        else
            g.DrawImageAt(thumbImage, (width - thumbImage->width) / 2, ThumbStart());
    }
}

} // namespace Fw
