/*
 * Toggles a two-state box on a mouse press or sets it through SetChecked; both store the new state
 * first, then tell the listener under the box's id, then invalidate so that Draw shows it.
 */
#include "app/Checkbox.h"

#include "app/CheckboxListener.h"
#include "graphics/Graphics.h"

namespace Fw {

Checkbox::Checkbox(CheckboxListener* checkboxListener) : listener(checkboxListener)
{
    handCursor = true;
}

void Checkbox::SetChecked(bool isChecked, bool notify)
{
    checked = isChecked;
    // With notify false the state changes without the listener being called; a mouse press has no
    // such choice.
    if (notify && listener)
        listener->CheckboxChecked(id, checked);
    Invalidate();
}

void Checkbox::MouseDownButton(int localX, int localY, int button, int clicks)
{
    checked = !checked;
    if (listener)
        listener->CheckboxChecked(id, checked);
    Invalidate();
}

void Checkbox::Draw(Graphics& g)
{
    if (checkedRect.width == 0 && checkedImage && uncheckedImage) {
        g.DrawImageAt(checked ? checkedImage : uncheckedImage, 0, 0);
    } else if (checkedRect.width != 0 && uncheckedImage) {
        g.DrawImageRegionAt(uncheckedImage, 0, 0, checked ? checkedRect : uncheckedRect);
    } else if (!checkedImage && !uncheckedImage) {
        g.color = outlineColor;
        g.FillRect(0, 0, width, height);
        g.color = backgroundColor;
        // Filling one pixel inside leaves the outline colour as a border: a 20 by 20 box gets an
        // 18 by 18 centre.
        g.FillRect(1, 1, width - 2, height - 2);
        if (checked) {
            g.color = checkColor;
            g.DrawLine(1, 1, width - 2, height - 2);
            g.DrawLine(width - 1, 1, 1, height - 2);
        }
    }
    // One image alone and no rectangles: nothing to draw from.
}

} // namespace Fw
