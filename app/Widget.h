#pragma once
// A visible element of the program: a node of the widget tree with state flags, a colour
// table, mouse insets, focus and tab links, and the input entry points the manager calls.
#include "app/WidgetContainer.h"
#include "graphics/Color.h"

#include <string>
#include <vector>

namespace Fw {

class Image;

class Widget : public WidgetContainer {
public:
    Widget();

    // ---- virtual operations added after the container's, in slot order ----
    virtual void OrderInParentChanged() {}
    virtual void SetVisible(bool isVisible);
    virtual void SetColorTableRGBA(const int (*table)[4], int count);
    virtual void SetColorTableRGB(const int (*table)[3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color GetColorOr(int index, const Color& fallback);
    virtual const Color& GetColor(int index);
    virtual void SetDisabled(bool isDisabled);
    virtual void ShowHandCursor(bool on);
    virtual void ResizeToRect(const Rect& rect);
    virtual void Resize(float newX, float newY, int newWidth, int newHeight);
    virtual void Move(float newX, float newY);
    virtual bool AcceptsFocus() { return wantsFocus; }
    virtual void DrawOverlayForPriority(Graphics& g, int overlayPriority) { DrawOverlay(g); }
    virtual void DrawOverlay(Graphics& g) {}
    virtual void GotFocus() { hasFocus = true; }
    virtual void LostFocus() { hasFocus = false; }
    virtual void KeyChar(char c) {}
    virtual void KeyDown(int key);
    virtual void KeyUp(int key) {}
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void MouseMove(int localX, int localY) {}
    virtual void MouseDownButton(int localX, int localY, int button, int clicks) {}
    virtual void MouseDown(int localX, int localY, int clickCount);
    virtual void MouseUpButton(int localX, int localY, int button, int clicks) {}
    virtual void MouseUp(int localX, int localY, int clickCount);
    virtual void MouseUpAt(int localX, int localY) {}
    virtual void MouseDrag(int localX, int localY) {}
    virtual void MouseWheel(int delta) {}
    virtual bool HitTest(int localX, int localY) { return true; }
    // Text helpers: they draw with the graphics' current font, which must be set. The
    // returned rectangles are in the widget's coordinates.
    virtual Rect DrawCenteredTextLineShadowed(Graphics& g, int textY, const std::string& text, const Color& color,
                                              const Color& shadowColor, int shadowX, int shadowY);
    virtual Rect DrawCenteredTextLine(Graphics& g, int textY, const std::string& text);
    virtual int WriteString(Graphics& g, const std::string& text, int textX, int textY, float angle = 0.0f,
                            int lineWidth = -1, int justification = -1, bool draw = true, int offset = 0,
                            int length = -1);
    virtual int DrawWrappedText(Graphics& g, const Rect& rect, const std::string& text, int lineSpacing = -1,
                                int justification = -1);
    virtual int MeasureWrappedTextHeight(Graphics& g, int textWidth, const std::string& text, int lineSpacing = -1);
    virtual int GetNumDigits(int n);
    // Draws a non-negative number from a strip of the ten digit cells 0 to 9.
    virtual void WriteNumberFromStrip(Graphics& g, int number, int numberX, int numberY, Image* strip, int spacing);
    virtual bool Contains(int px, int py);
    virtual Rect GetInnerRect();
    virtual std::string GetName() { return std::string(); }
    virtual void GetDrawTransform(float* outX, float* outY, float* outScale);
    virtual bool HasClickAction() { return false; }

    // The signed click count of the mouse entry points: 3 is the middle button with one
    // click, a negative count the right button, anything else the left button.
    static void DecodeClickCount(int clickCount, int* button, int* clicks);

    // ---- fields, in order ----
    bool visible = true;
    bool mouseVisible = true;
    bool disabled = false;
    bool hasFocus = false;
    bool isDown = false;
    bool isOver = false;
    bool hasTransparencies = false;
    std::vector<Color> colors;
    int mouseInsetLeft = 0;
    int mouseInsetTop = 0;
    int mouseInsetRight = 0;
    int mouseInsetBottom = 0;
    bool handCursor = false;
    bool wantsFocus = false;
    Widget* tabPrev = nullptr;
    Widget* tabNext = nullptr;
};

} // namespace Fw
