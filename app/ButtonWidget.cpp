/*
 * Turns the mouse events of a widget into listener calls and draws the button's looks. The mouse
 * handlers and Update maintain overAlpha, the strength of the over look, and ask for a redraw;
 * Draw then picks a look from that, the pressed state and the images at hand. Without a button or
 * down image a bevelled frame is drawn from the colour table. The listener is called unchecked, so
 * it must outlive the button's use.
 */
#include "app/ButtonWidget.h"

#include "app/AppBase.h"
#include "app/ButtonListener.h"
#include "app/StockFont.h"
#include "app/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>

namespace Fw {

namespace {

// As Draw uses them: label, label under the pointer, dark edge, light edge, inner shade, face.
const int kButtonColors[6][3] = {
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {132, 132, 132}, {212, 212, 212},
};

} // namespace

ButtonWidget::ButtonWidget(int buttonId, ButtonListener* buttonListener) : id(buttonId), listener(buttonListener)
{
    hasAlpha = true;
    SetColorTableRGB(kButtonColors, 6);
}

ButtonWidget::~ButtonWidget()
{
    delete font;
}

// A source of non-zero width is a region of buttonImage, whatever image was passed, so one sheet
// can hold all looks. The image argument counts only when the width is zero.
void ButtonWidget::DrawButtonImage(Graphics& g, Image* image, const Rect& source, int atX, int atY)
{
    if (source.width != 0)
        g.DrawImageRegionAt(buttonImage, atX, atY, source);
    else
        g.DrawImageAt(image, atX, atY);
}

// The button owns a clone, which it deletes itself; the caller keeps its own font.
void ButtonWidget::SetFont(Font* newFont)
{
    delete font;
    font = newFont ? newFont->Clone() : nullptr;
}

// Dragging off a held button shows it released, and dragging back shows it pressed again.
bool ButtonWidget::IsButtonDown()
{
    return isDown && isOver && !disabled;
}

void ButtonWidget::Update()
{
    ++updateCount;
    if (isDown && isOver)
        listener->ButtonHeldTick(id);
    // Alpha moves by one step per update: a fade-out speed of 0.25 takes the over look from 1 to 0
    // in four updates. The clamps keep it within 0 to 1.
    if (!isDown && !isOver && overAlpha > 0.0) {
        if (overAlphaFadeOutSpeed > 0.0)
            overAlpha = std::max(0.0, overAlpha - overAlphaFadeOutSpeed);
        else
            overAlpha = 0.0;
        Invalidate();
    } else if (isOver && overAlphaFadeInSpeed > 0.0 && overAlpha < 1.0) {
        overAlpha = std::min(1.0, overAlpha + overAlphaFadeInSpeed);
        Invalidate();
    }
}

void ButtonWidget::InvalidateAfterHoverChange()
{
    // Skips the redraw when entering or leaving would change nothing visible.
    if (isDown || HasOverLook() || !(GetColor(1) == GetColor(0)))
        Invalidate();
}

void ButtonWidget::MouseEnter()
{
    // Without a fade-in, a fade-out still running is cut off, and Draw shows the full over look
    // because isOver is set.
    if (overAlphaFadeInSpeed == 0.0 && overAlpha > 0.0)
        overAlpha = 0.0;
    InvalidateAfterHoverChange();
    listener->ButtonMouseEnter(id);
}

void ButtonWidget::MouseLeave()
{
    if (overAlphaFadeOutSpeed == 0.0 && overAlpha > 0.0)
        overAlpha = 0.0;
    else if (overAlphaFadeOutSpeed > 0.0 && overAlpha == 0.0)
        overAlpha = 1.0; // the fade out starts from the full over look
    InvalidateAfterHoverChange();
    listener->ButtonMouseLeave(id);
}

void ButtonWidget::MouseMove(int localX, int localY)
{
    listener->ButtonMouseMove(id, localX, localY);
}

void ButtonWidget::MouseDownButton(int localX, int localY, int button, int clicks)
{
    // The press is reported as the button goes down; ButtonDepress follows on release.
    listener->ButtonPressWithCount(id, clicks);
    Invalidate();
}

void ButtonWidget::MouseUpButton(int localX, int localY, int button, int clicks)
{
    // Releasing off the button, or while another program has the focus, is no click.
    const bool appHasFocus = manager && (manager->app ? manager->app->hasFocus : manager->appHasFocus);
    if (isOver && appHasFocus)
        listener->ButtonDepress(id);
    Invalidate();
}

void ButtonWidget::SetDisabled(bool isDisabled)
{
    Widget::SetDisabled(isDisabled);
    if (HasDisabledLook())
        Invalidate();
}

// Justification 0 centres, 1 aligns right, anything else left. The y value is a baseline: height
// 30 and ascent 12 give (30 + 12 - 2 - 1) / 2 = 19.
void ButtonWidget::LabelPosition(int* outX, int* outY)
{
    *outX = 0;
    *outY = 0;
    if (!font)
        return;
    const int labelWidth = font->MeasureText(label);
    if (labelJustification == 0)
        *outX = (width - labelWidth) / 2;
    else if (labelJustification == 1)
        *outX = width - labelWidth;
    const int ascent = font->GetAscent();
    *outY = (height + ascent - ascent / 6 - 1) / 2;
}

void ButtonWidget::DrawLabel(Graphics& g, const Color& color, int atX, int atY)
{
    if (label.empty() || !font)
        return;
    g.color = color;
    g.DrawText(label, atX, atY);
}

void ButtonWidget::Draw(Graphics& g)
{
    if (noDraw)
        return;
    // Made on the first draw that needs it, and before LabelPosition, which measures with it.
    if (!font && !label.empty())
        font = MakeStockFont("Arial Unicode MS", 10, 0);
    // An inverted button looks pressed while it is up and raised while it is down.
    const bool pressed = IsButtonDown() != inverted;
    int labelX = 0;
    int labelY = 0;
    LabelPosition(&labelX, &labelY);
    g.font = font;
    const Color hoverColor = isOver ? GetColor(1) : GetColor(0);

    if (!buttonImage && !downImage) {
        if (!frameNoDraw) {
            g.color = GetColor(5);
            g.FillRect(0, 0, width, height);
        }
        if (pressed) {
            if (!frameNoDraw) {
                g.color = GetColor(2);
                g.FillRect(0, 0, width - 1, 1);
                g.FillRect(0, 0, 1, height - 1);
                g.color = GetColor(3);
                g.FillRect(0, height - 1, width, 1);
                g.FillRect(width - 1, 0, 1, height);
                g.color = GetColor(4);
                g.FillRect(1, 1, width - 3, 1);
                g.FillRect(1, 1, 1, height - 3);
            }
            DrawLabel(g, hoverColor, labelX + 1, labelY + 1);
        } else {
            if (!frameNoDraw) {
                g.color = GetColor(3);
                g.FillRect(0, 0, width - 1, 1);
                g.FillRect(0, 0, 1, height - 1);
                g.color = GetColor(2);
                g.FillRect(0, height - 1, width, 1);
                g.FillRect(width - 1, 0, 1, height);
                g.color = GetColor(4);
                g.FillRect(1, height - 2, width - 2, 1);
                g.FillRect(width - 2, 1, 1, height - 2);
            }
            DrawLabel(g, hoverColor, labelX, labelY);
        }
        return;
    }

    if (pressed) {
        // Without a down look, the over or normal one is shifted by one pixel to suggest the
        // press.
        if (HasDownLook())
            DrawButtonImage(g, downImage, downRect, 0, 0);
        else if (HasOverLook())
            DrawButtonImage(g, overImage, overRect, 1, 1);
        else
            DrawButtonImage(g, buttonImage, normalRect, 1, 1);
        DrawLabel(g, GetColor(1), labelX + 1, labelY + 1);
        return;
    }

    if (disabled && HasDisabledLook()) {
        DrawButtonImage(g, disabledImage, disabledRect, 0, 0);
    } else if (overAlpha > 0.0 && HasOverLook()) {
        // The normal look lies beneath only while the over look is translucent; at 0.5 that is
        // drawn with alpha 127.
        if (overAlpha < 1.0 && HasNormalLook())
            DrawButtonImage(g, buttonImage, normalRect, 0, 0);
        const Color wasColor = g.color;
        g.colorizeImages = true;
        g.color = Color(255, 255, 255, int(overAlpha * 255.0));
        DrawButtonImage(g, overImage, overRect, 0, 0);
        g.colorizeImages = false;
        g.color = wasColor;
    } else if ((isOver || isDown) && HasOverLook()) {
        // Reached with alpha at 0, as when no fade-in is set; isDown keeps the over look while a
        // held button is dragged off.
        DrawButtonImage(g, overImage, overRect, 0, 0);
    } else if (HasNormalLook()) {
        DrawButtonImage(g, buttonImage, normalRect, 0, 0);
    }
    DrawLabel(g, hoverColor, labelX, labelY);
}

} // namespace Fw
