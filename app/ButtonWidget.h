#pragma once
// The stock push button: turns the manager's mouse calls into button listener calls under
// the owner's id, and draws from whole images per state, from source rectangles of one
// sheet image, or, without images, as a bevelled box from its colour table.
#include "app/Widget.h"
#include "graphics/Rect.h"

#include <string>

namespace Fw {

class ButtonListener;
class Font;
class Image;

class ButtonWidget : public Widget {
public:
    ButtonWidget(int id, ButtonListener* listener);
    ~ButtonWidget() override;

    // ---- virtual operations added after the widget's, in order ----
    // Draws the source rectangle of the button image when it has a width, else the image whole.
    virtual void DrawButtonImage(Graphics& g, Image* image, const Rect& source, int atX, int atY);
    // Keeps a copy of the font.
    virtual void SetFont(Font* newFont);
    virtual bool IsButtonDown();

    void Update() override;
    void Draw(Graphics& g) override;
    void SetDisabled(bool isDisabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int localX, int localY) override;
    void MouseDownButton(int localX, int localY, int button, int clicks) override;
    void MouseUpButton(int localX, int localY, int button, int clicks) override;

    // ---- fields, in order ----
    int id;
    std::string label;
    int labelJustification = 0; // 0 centred, 1 right-aligned, other values left-aligned
    Font* font = nullptr;       // owned copy
    Image* buttonImage = nullptr;
    Image* overImage = nullptr;
    Image* downImage = nullptr;
    Image* disabledImage = nullptr;
    Rect normalRect;
    Rect overRect;
    Rect downRect;
    Rect disabledRect;
    bool inverted = false;
    bool noDraw = false;
    bool frameNoDraw = false;
    ButtonListener* listener;
    double overAlpha = 0.0;
    double overAlphaFadeOutSpeed = 0.0;
    double overAlphaFadeInSpeed = 0.0;

protected:
    bool HasOverLook() const { return overImage || overRect.width != 0; }
    bool HasNormalLook() const { return buttonImage || normalRect.width != 0; }
    bool HasDownLook() const { return downImage || downRect.width != 0; }
    bool HasDisabledLook() const { return disabledImage || disabledRect.width != 0; }
    // The label's origin with the current font (0, 0 without one).
    void LabelPosition(int* outX, int* outY);
    void DrawLabel(Graphics& g, const Color& color, int atX, int atY);

private:
    void InvalidateAfterHoverChange();
};

} // namespace Fw
