#pragma once
// The studio text widget ("TextLabel"): a text in an image font of the resource cache with
// justification, word wrap, a font scale fitted to the width, a teletype reveal with
// fading characters, a one-pixel shadow border, strike-out, a mouse-over colour and scale,
// rotation and a click callback. Layout texts are English; the label stores the
// translation found under its layout's section.
#include "app/Widget.h"
#include "studio/hxMotion.h"
#include "studio/hxWidgetEx.h"

#include <string>

namespace Fw {
class Font;
}

// The label's lookup of a layout text: the translation the text table holds for it in the
// section (LocGet), so every layout text goes where the game's own lookups go, the list of
// texts shown untranslated included. The manager's labelTextProbe hears each one first.
std::string hxLocGet(const std::string& text, const std::string& section);

class hxTextLabel : public hxWidgetEx<Fw::Widget> {
public:
    static constexpr int kPropertyCount = 28;
    static const hxPropertyInfo kProperties[];

    explicit hxTextLabel(const hxCreateInfo& info);
    ~hxTextLabel() override;

    void UpdateFrac(float fraction) override;
    void MouseEnter() override { isMouseOver = true; }
    void MouseLeave() override { isMouseOver = false; }
    bool HasClickAction() override { return !onClick.empty(); }
    void DrawContent(Fw::Graphics& g) override;
    void OnClick(int x, int y, int button, int clicks) override;
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    void FitTextToWidth();
    // Makes the font smaller, in steps of 5 %, until the text fits the box as the label lays
    // it out (not below `smallest`); a text that fits keeps its scale.
    void FitTextToBox(float smallest);
    // Why the text does not fit the box at its scale ("" when it does), as hxText::Overflow.
    std::string Overflow();
    // The translator's check of texts too big for their box (LocListOverflowsIn).
    void NoteOverflow(Fw::Font* font);
    int LayoutLine(Fw::Graphics& g, Fw::Font* font, const std::string& line, int y, int budget, bool measureOnly);
    void DrawRow(Fw::Graphics& g, Fw::Font* font, const std::string& row, int y, int budget, float rotation);

    // ---- properties ----
    Fw::Color colour = Fw::Color::White;
    std::string fontName;
    std::string onClick;
    std::string text;
    float fontScale = 1.0f;
    int justification = -1;
    bool strikeOut = false;
    float teletype = 1.0f;
    bool scaleOnMouseOver = false;
    bool wrapping = false;
    bool border = false;
    bool fitBox = false;
    Fw::Color mouseOverColor = Fw::Color::FromARGB(0x00ffffff);
    int vJustification = -1;
    float animScale = 1.0f;
    Fw::Color animColor = Fw::Color::White;
    float rotate = 0;
    bool noClipping = false;

    // ---- state ----
    std::string layoutSection;
    std::string layoutPath;
    size_t overflowChecked = 0; // the text and box the overflow check saw last
    hxSpring hoverSpring;
    int fitOffsetY = 0;
    bool shrunkToFit = false; // FitTextToBox set the text smaller: drawn with full-strength strokes
    float textLeft = 0;
    float textTop = 0;
    bool isMouseOver = false;
    int strikeOutLength = 0; // above 0: the strike-out covers only that many characters
};
