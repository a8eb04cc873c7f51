/*
 * Draws a dialog button: the frame image in the variant for the current state, then the label over
 * it. The state flags, rectangles and overAlpha come from the base button, which also does the
 * whole drawing when there is no frame image. A pressed button shifts the translation of the
 * shared Graphics and takes the shift back at the end.
 */
#include "app/DialogButton.h"

#include "app/StockFont.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

namespace Fw {

namespace {

const int kDialogButtonColors[6][3] = {
    {255, 255, 255}, {255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

} // namespace

DialogButton::DialogButton(int buttonId, ButtonListener* buttonListener) : ButtonWidget(buttonId, buttonListener)
{
    handCursor = true;
    SetColorTableRGB(kDialogButtonColors, 6);
}

void DialogButton::Draw(Graphics& g)
{
    if (noDraw)
        return;
    if (!componentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    if (!font && !label.empty())
        font = MakeStockFont("Arial Unicode MS", 12, 1);
    const bool pressed = IsButtonDown();
    const Rect d(0, 0, width, height);

    if (normalRect.width != 0) {
        if (disabled && disabledRect.width > 0 && disabledRect.height > 0) {
            g.DrawTiledFrameRegion(d, disabledRect, componentImage);
        } else if (pressed) {
            g.DrawTiledFrameRegion(d, downRect, componentImage);
        } else if (overAlpha > 0.0) {
            // The normal frame stays underneath until the fade is complete; at overAlpha 0.5 the
            // over frame goes on top with alpha 127.
            if (overAlpha < 1.0)
                g.DrawTiledFrameRegion(d, normalRect, componentImage);
            const Color wasColor = g.color;
            g.colorizeImages = true;
            g.color = Color(255, 255, 255, int(overAlpha * 255.0));
            g.DrawTiledFrameRegion(d, overRect, componentImage);
            g.colorizeImages = false;
            g.color = wasColor;
        } else {
            g.DrawTiledFrameRegion(d, isOver ? overRect : normalRect, componentImage);
        }
        // The frame is already drawn here, so just the label moves; in the branch without state
        // rectangles the frame moves too.
        if (pressed) {
            g.translateX += float(translateX);
            g.translateY += float(translateY);
        }
    } else {
        if (pressed) {
            g.translateX += float(translateX);
            g.translateY += float(translateY);
        }
        g.DrawTiledFrame(d, componentImage);
    }

    if (font) {
        g.font = font;
        g.color = isOver ? GetColor(1) : GetColor(0);
        const int ascent = font->GetAscent();
        const int labelX = (width - font->MeasureText(label)) / 2 + textOffsetX;
        // With height 30, ascent 12, padding 2 and no offset this gives (30 + 12 - 2 - 2 - 1) / 2
        // = 18.
        const int labelY = textOffsetY + (height + ascent - ascent / 6 - font->GetAscentPadding() - 1) / 2;
        g.DrawText(label, labelX, labelY);
    }

    if (pressed) {
        g.translateX -= float(translateX);
        g.translateY -= float(translateY);
    }
}

} // namespace Fw
