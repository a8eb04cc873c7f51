/*
 * Gives the nodes of the widget tree their default behaviour. A change of visibility, geometry,
 * colour or disabled state is stored and marked for redrawing through the container's invalidation
 * calls; where it can alter what lies under the mouse, the manager is told as well. Mouse presses
 * and releases arrive with one signed click count, which is decoded before the per-button hooks
 * run. A widget without a manager skips the manager's part.
 */
#include "app/Widget.h"

#include "app/AppBase.h"
#include "app/WidgetManager.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

#include <algorithm>
#include <cstdlib>

namespace Fw {

namespace {

const Color kSharedBlack(0, 0, 0, 255);

} // namespace

Widget::Widget() = default;

void Widget::SetVisible(bool isVisible)
{
    if (visible == isVisible)
        return;
    visible = isVisible;
    // Hiding uncovers what lay beneath, so it takes the full form, which also marks widgets below.
    if (visible)
        Invalidate();
    else
        InvalidateFull();
    if (manager)
        manager->RefreshMouseOver();
}

void Widget::SetColorTableRGBA(const int (*table)[4], int count)
{
    colors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(table[i][0], table[i][1], table[i][2], table[i][3]));
    Invalidate();
}

void Widget::SetColorTableRGB(const int (*table)[3], int count)
{
    colors.clear();
    for (int i = 0; i < count; ++i)
        SetColor(i, Color(table[i][0], table[i][1], table[i][2], 255));
    Invalidate();
}

void Widget::SetColor(int index, const Color& color)
{
    if (index < 0)
        return;
    // Entries skipped over become opaque black: setting index 3 of an empty table creates 0 to 2
    // as well.
    if (size_t(index) >= colors.size())
        colors.resize(size_t(index) + 1, Color(0, 0, 0, 255));
    colors[size_t(index)] = color;
    Invalidate();
}

Color Widget::GetColorOr(int index, const Color& fallback)
{
    if (index < 0 || size_t(index) >= colors.size())
        return fallback;
    return colors[size_t(index)];
}

const Color& Widget::GetColor(int index)
{
    if (index < 0 || size_t(index) >= colors.size())
        return kSharedBlack;
    // The reference points into the table and dangles once a later SetColor grows it or a new
    // table is set.
    return colors[size_t(index)];
}

void Widget::SetDisabled(bool isDisabled)
{
    if (disabled == isDisabled)
        return;
    disabled = isDisabled;
    if (disabled && manager)
        manager->ReleaseWidget(this);
    Invalidate();
    // The pointer may already rest on the widget, so its last position is fed in again instead of
    // waiting for a move.
    if (!disabled && manager && Contains(manager->lastMouseX, manager->lastMouseY))
        manager->SetMousePosition(manager->lastMouseX, manager->lastMouseY);
}

void Widget::ShowHandCursor(bool on)
{
    // The same for on and off: the application decides which cursor kind 11 shows.
    if (!manager || !manager->app)
        return;
    manager->app->cursorKind = 11;
    manager->app->OnSetCursor();
}

void Widget::ResizeToRect(const Rect& rect)
{
    Resize(float(rect.x), float(rect.y), rect.width, rect.height);
}

void Widget::Resize(float newX, float newY, int newWidth, int newHeight)
{
    if (newX == x && newY == y && newWidth == width && newHeight == height)
        return;
    // Called before the fields change, so the old area is marked; the Invalidate after them marks
    // the new one.
    InvalidateFull();
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    Invalidate();
    if (manager)
        manager->RefreshMouseOver();
}

void Widget::Move(float newX, float newY)
{
    Resize(newX, newY, width, height);
}

void Widget::KeyDown(int key)
{
    if (key != 9 || !manager)
        return;
    // Focus goes back while key 16 is held and forward otherwise; a missing link leaves it where
    // it is.
    Widget* target = manager->keyDown[16] ? tabPrev : tabNext;
    if (target)
        manager->SetFocus(target);
}

void Widget::DecodeClickCount(int clickCount, int* button, int* clicks)
{
    // -2 gives button 1 with 2 clicks, 2 gives button 0 with 2 clicks; 3 is taken first, so it
    // never means three left clicks.
    if (clickCount == 3) {
        *button = 2;
        *clicks = 1;
    } else if (clickCount < 0) {
        *button = 1;
        *clicks = -clickCount;
    } else {
        *button = 0;
        *clicks = clickCount;
    }
}

void Widget::MouseDown(int localX, int localY, int clickCount)
{
    int button = 0;
    int clicks = 0;
    DecodeClickCount(clickCount, &button, &clicks);
    MouseDownButton(localX, localY, button, clicks);
}

void Widget::MouseUp(int localX, int localY, int clickCount)
{
    MouseUpAt(localX, localY);
    int button = 0;
    int clicks = 0;
    DecodeClickCount(clickCount, &button, &clicks);
    MouseUpButton(localX, localY, button, clicks);
}

int Widget::GetNumDigits(int n)
{
    int digits = 1;
    // For 407 the powers 10 and 100 fit, giving 3. The power is wider than int because it passes
    // 10^9 for large n; zero and negative n give 1.
    for (long long power = 10; power <= n; power *= 10)
        ++digits;
    return digits;
}


Rect Widget::DrawCenteredTextLine(Graphics& g, int textY, const std::string& text)
{
    Font* font = g.font;
    const int w = font->MeasureText(text);
    const int textX = (width - w) / 2;
    g.DrawText(text, textX, textY);
    return Rect(textX, textY - font->GetAscent(), w, font->GetHeight());
}

Rect Widget::DrawCenteredTextLineShadowed(Graphics& g, int textY, const std::string& text, const Color& color,
                                          const Color& shadowColor, int shadowX, int shadowY)
{
    Font* font = g.font;
    const int w = font->MeasureText(text);
    const int textX = (width - w) / 2;
    g.color = shadowColor;
    g.DrawText(text, textX + shadowX, textY + shadowY);
    g.color = color;
    g.DrawText(text, textX, textY);
    // Covers text and shadow together: with a shadow offset of (-2, 3) the left edge moves 2 left,
    // the width grows by 2 and the height by 3, and the top stays.
    return Rect(textX + std::min(shadowX, 0), textY + std::min(shadowY, 0) - font->GetAscent(), w + std::abs(shadowX),
                font->GetHeight() + std::abs(shadowY));
}

int Widget::WriteString(Graphics& g, const std::string& text, int textX, int textY, float angle, int lineWidth,
                        int justification, bool draw, int offset, int length)
{
    // Colour escapes are on for this call alone; the caller's setting is put back.
    const bool escapes = g.colorEscapes;
    g.colorEscapes = true;
    const int result = g.DrawTextLine(text, textX, textY, angle, lineWidth, justification, draw, offset, length, -1);
    g.colorEscapes = escapes;
    return result;
}

int Widget::DrawWrappedText(Graphics& g, const Rect& rect, const std::string& text, int lineSpacing, int justification)
{
    const bool escapes = g.colorEscapes;
    g.colorEscapes = true;
    const int result = g.DrawTextWrapped(rect, text, lineSpacing, justification);
    g.colorEscapes = escapes;
    return result;
}

int Widget::MeasureWrappedTextHeight(Graphics& g, int textWidth, const std::string& text, int lineSpacing)
{
    return g.MeasureWrappedHeight(textWidth, text, lineSpacing);
}

void Widget::WriteNumberFromStrip(Graphics& g, int number, int numberX, int numberY, Image* strip, int spacing)
{
    if (!strip || number < 0)
        return;
    const int cellWidth = strip->width / 10;
    const int digits = GetNumDigits(number);
    long long divisor = 1;
    for (int i = 0; i < digits; ++i)
        divisor *= 10;
    // For 407 the divisor runs 100, 10, 1 and yields 4, 0, 7.
    for (int i = 0; i < digits; ++i) {
        divisor /= 10;
        const int digit = int((number / divisor) % 10);
        const int cellX = numberX + i * (cellWidth + spacing);
        Graphics cell(g);
        cell.IntersectClip(cellX, numberY, cellWidth, strip->height);
        // The strip is shifted left until the wanted cell lies at cellX; the clip on this copy
        // hides the other nine.
        cell.DrawImageAt(strip, cellX - digit * cellWidth, numberY);
    }
}


bool Widget::Contains(int px, int py)
{
    // Half-open: x = 10 with width 5 holds 10 to 14, so adjoining widgets never share a pixel.
    return float(px) >= x && float(px) < x + float(width) && float(py) >= y && float(py) < y + float(height);
}

Rect Widget::GetInnerRect()
{
    return Rect(int(x + offsetX + float(mouseInsetLeft)), int(y + offsetY + float(mouseInsetTop)),
                width - mouseInsetRight - mouseInsetLeft, height - mouseInsetBottom - mouseInsetTop);
}

void Widget::GetDrawTransform(float* outX, float* outY, float* outScale)
{
    *outX = x;
    *outY = y;
    *outScale = 1.0f;
}

} // namespace Fw
