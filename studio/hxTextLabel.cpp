/*
 * Draws a text label and fits, reveals and checks its text. Property writes fill the fields, and
 * with fitBox set a new text, scale or fitBox value recomputes fontScale and fitOffsetY at once.
 * DrawContent scales the font, splits the text into lines and runs LayoutLine over them first to
 * measure, then to paint; LayoutLine breaks a line into rows and DrawRow writes each. Fonts are
 * looked up by name and shared, so whoever measures or draws must set the scale first.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxTextLabel.h"

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "localisation/LocTable.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxTextLayout.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidgetResources.h"

#include <algorithm>
#include <cmath>

namespace {

// Only picture fonts take a scale here; any other font is left as it is. keepStrokes defaults to
// false, so each measuring call also clears the flag.
void ScaleFont(Fw::Font* font, double scale, bool keepStrokes = false)
{
    if (auto* image = dynamic_cast<Fw::ImageFont*>(font)) {
        image->SetScale(scale);
        image->SetKeepStrokes(keepStrokes);
        image->Prepare();
    }
}

const Fw::Rect kLabelNoClip(-10000, -10000, 20000, 20000);

} // namespace

// The probe, when set, sees the text and section as they were before the lookup.
std::string hxLocGet(const std::string& text, const std::string& section)
{
    if (hxManager* m = hxManager::Get(); m && m->labelTextProbe)
        m->labelTextProbe(text, section);
    return LocGet(text, section);
}

// The switches in GetPropertyText and SetPropertyText use positions in this table: OffsetTop is
// entry 18, so case 18 works on offsetY. Entries without a case of their own, such as Visible
// (13), fall through to the common properties.
const hxPropertyInfo hxTextLabel::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Color", kPropColor},
    {"FontName", kPropText},
    {"OnClickCallback", kPropText},
    {"IgnoreMouseClicks", kPropInt},
    {"Text", kPropText},
    {"FontScale", kPropFloat},
    {"Justification", kPropInt},
    {"StrikeOut", kPropInt},
    {"Visible", kPropInt},
    {"Teletype", kPropFloat},
    {"ScaleOnMouseOver", kPropInt},
    {"Wrapping", kPropInt},
    {"Layer", kPropInt},
    {"OffsetTop", kPropFloat},
    {"OffsetLeft", kPropFloat},
    {"Border", kPropInt},
    {"FitBox", kPropInt},
    {"MouseOverColor", kPropColor},
    {"VJustification", kPropInt},
    {"AnimScale", kPropFloat},
    {"AnimColor", kPropColor},
    {"Rotate", kPropFloat},
    {"NoClipping", kPropInt},
    {nullptr, 0},
};

hxTextLabel::hxTextLabel(const hxCreateInfo& info)
    : hxWidgetEx<Fw::Widget>(kProperties, info), layoutSection(hxText::LayoutSection(info.layoutPath)),
      layoutPath(info.layoutPath)
{
    zOrder = 1;
    Resize(0, 0, 100, 100);
    offsetX = offsetY = 0;
    hoverSpring.k = 10.0f;
    // 2 * sqrt(k) is critical damping for a spring of unit mass: the hover zoom approaches its
    // target without swinging past it. A changed k needs a changed d.
    hoverSpring.d = 2.0f * std::sqrt(10.0f);
    hoverSpring.position = 1.0f;
    hoverSpring.target = 1.0f;
    hoverSpring.velocity = 0;
    hoverSpring.settleDistance = 0.001f;
    hoverSpring.settleSpeed = 1e10f;
    hoverSpring.stopAtTarget = true;
}

hxTextLabel::~hxTextLabel() = default;

// DrawContent sets the spring's target and this moves its position, so a label that is not being
// drawn keeps its last target.
void hxTextLabel::UpdateFrac(float fraction)
{
    UpdateSpring(hoverSpring, fraction);
}

void hxTextLabel::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = hxColorText(colour); break;
    case 6: out = fontName; break;
    case 7: out = onClick; break;
    case 9: out = text; break;
    case 10: out = hxFloatText(fontScale); break;
    case 11: out = hxIntText(justification); break;
    case 12: out = hxIntText(strikeOut); break;
    case 14: out = hxFloatText(teletype); break;
    case 15: out = hxIntText(scaleOnMouseOver); break;
    case 16: out = hxIntText(wrapping); break;
    case 18: out = hxPositionText(offsetY); break;
    case 19: out = hxPositionText(offsetX); break;
    case 20: out = hxIntText(border); break;
    case 21: out = hxIntText(fitBox); break;
    case 22: out = hxColorText(mouseOverColor); break;
    case 23: out = hxIntText(vJustification); break;
    case 24: out = hxPositionText(animScale); break;
    case 25: out = hxColorText(animColor); break;
    case 26: out = hxFloatText(rotate); break;
    case 27: out = hxIntText(noClipping); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxTextLabel::SetPropertyText(int i, const std::string& value, int flags)
{
    auto flag = [&](bool old) { return IntFromText(value, this, i, old ? 1 : 0, flags) != 0; };
    auto real = [&](float old) { return FloatFromText(value, this, i, old, flags); };
    auto integer = [&](int old) { return IntFromText(value, this, i, old, flags); };
    switch (i) {
    case 5: colour = ColorFromText(value, this, i, colour, flags); break;
    case 6: fontName = ReportTextChange(hxText::NormaliseFontName(value), this, i, fontName, flags); break;
    case 7: onClick = ReportTextChange(value, this, i, onClick, flags); break;
    case 9:
        // Flags of 0 mean the value is a text to be looked up in the label's layout section; with
        // other flags it is taken as it stands.
        if (flags == 0) {
            text = ReportTextChange(hxLocGet(value, layoutSection), this, i, text, flags);
        } else {
            // Game code with the final text: an unchanged text changes nothing.
            if (value == text)
                return;
            text = ReportTextChange(value, this, i, text, flags);
        }
        if (fitBox)
            FitTextToWidth();
        break;
    case 10:
        fontScale = real(fontScale);
        if (fitBox)
            FitTextToWidth();
        break;
    case 11: justification = integer(justification); break;
    case 12: strikeOut = flag(strikeOut); break;
    case 14: teletype = real(teletype); break;
    case 15: scaleOnMouseOver = flag(scaleOnMouseOver); break;
    case 16: wrapping = flag(wrapping); break;
    // Offsets pass through an integer both ways, so a fraction in the old or new value is not
    // kept.
    case 18: offsetY = float(integer(hxToInt(offsetY))); break;
    case 19: offsetX = float(integer(hxToInt(offsetX))); break;
    case 20: border = flag(border); break;
    case 21:
        fitBox = flag(fitBox);
        if (fitBox)
            FitTextToWidth();
        break;
    case 22: mouseOverColor = ColorFromText(value, this, i, mouseOverColor, flags); break;
    case 23: vJustification = integer(vJustification); break;
    case 24: animScale = hxParseFloat(value); break; // animations set it every frame: never reported
    case 25: animColor = ColorFromText(value, this, i, animColor, flags); break;
    case 26: rotate = real(rotate); break;
    case 27: noClipping = flag(noClipping); break;
    default: SetCommonPropertyText(i, value, flags); break;
    }
}

// Shrinks the text to one line's width and never enlarges it. A text 200 wide in a 100 x 100 box
// gives s = 0.5 and fitOffsetY = 0.5 * 100 * 0.5 = 25, which moves the smaller text down towards
// the middle. A missing font or a zero measure leaves the old scale and offset.
void hxTextLabel::FitTextToWidth()
{
    Fw::Font* font = hxGetWidgetResources().GetFont(fontName);
    if (!font)
        return;
    // Measured at scale 1, because s replaces fontScale instead of multiplying it.
    ScaleFont(font, 1.0);
    const int w = font->MeasureText(text);
    if (w == 0)
        return;
    const float s = std::min(1.0f, float(width) / float(w));
    fitOffsetY = hxToInt((1 - s) * float(height) * 0.5f);
    fontScale = s;
}

// Tries scales downwards until Overflow reports nothing; if none fits, the last one tried stays.
// From 1.0 with smallest 0.8 there are 4 steps: 1.0, 0.95, 0.9, 0.85 and 0.8. A start well below
// smallest gives a negative count, so the loop does not run and the scale is unchanged.
void hxTextLabel::FitTextToBox(float smallest)
{
    if (!hxGetWidgetResources().GetFont(fontName) || text.empty())
        return;
    const float start = fontScale;
    // Steps counted, not summed: 0.05 added up in floats falls short of the smallest scale.
    const int steps = int(std::floor((start - smallest) / 0.05f + 0.001f));
    for (int i = 0; i <= steps; ++i) {
        fontScale = std::max(smallest, start - 0.05f * float(i));
        if (Overflow().empty())
            break;
    }
    // Shrunk, a picture font's thin strokes would pale in the mean of their pixels.
    shrunkToFit = fontScale < start;
}

std::string hxTextLabel::Overflow()
{
    Fw::Font* font = hxGetWidgetResources().GetFont(fontName);
    if (!font)
        return {};
    ScaleFont(font, fontScale);
    return hxText::Overflow(font, text, width, height, float(font->GetHeight()) * fontScale, wrapping);
}

// Only the last combination is remembered, so a text that returns after another one is measured
// again. The zero byte in the key keeps a text and font name from running together into the same
// string as another pair.
void hxTextLabel::NoteOverflow(Fw::Font* font)
{
    // Once for each text in each box: the check measures the whole text.
    const size_t seen = std::hash<std::string>()(text + '\0' + fontName) ^
                        (std::hash<float>()(fontScale) + size_t(width) * 1000003u + size_t(height) * 7919u + wrapping);
    if (seen == overflowChecked || text.empty())
        return;
    overflowChecked = seen;
    ScaleFont(font, fontScale);
    const std::string why =
        hxText::Overflow(font, text, width, height, float(font->GetHeight()) * fontScale, wrapping);
    if (!why.empty())
        LocNoteOverflow(layoutPath, GetNameRef(), text, why);
}

// budget is the number of the row's bytes already revealed. With budget 2 and ten characters, the
// first two are written in full and those at 2 to 5 fade; at colour alpha 255 their alphas are
// 204, 153, 102 and 51.
void hxTextLabel::DrawRow(Fw::Graphics& g, Fw::Font* font, const std::string& row, int y, int budget, float rotation)
{
    const int x = hxToInt(textLeft);
    const int baseline = hxToInt(float(y) + textTop);
    const int length = int(row.size());
    if (budget >= length) {
        WriteString(g, row, x, baseline, rotation, width, justification, true, 0, -1);
        return;
    }
    if (budget > 0)
        WriteString(g, row, x, baseline, rotation, width, justification, true, 0, budget);
    // The next four characters fade in at 4/5 .. 1/5 of the colour's alpha.
    for (int j = 0; j < 4; ++j) {
        const int i = budget + j, k = 4 - j;
        if (i < 0)
            continue;
        if (i >= length)
            break;
        g.color = colour;
        g.color.alpha = k * colour.alpha / 5;
        // Each fading character is placed by measuring the row's text before it, since it is
        // written by a call of its own.
        const int cx = hxToInt(float(font->MeasureText(row.substr(0, size_t(i)))) + textLeft);
        WriteString(g, row.substr(size_t(i), 1), cx, baseline, rotation, width, justification, true, 0, -1);
    }
}

// Returns the height the line takes, whether or not it is drawn, so the measuring pass and the
// painting passes advance alike. The advance is multiplied by fontScale alone: animScale and the
// hover zoom do not spread the rows.
int hxTextLabel::LayoutLine(Fw::Graphics& g, Fw::Font* font, const std::string& line, int y, int budget,
                            bool measureOnly)
{
    y += fitOffsetY;
    const float rowAdvance = float(font->GetHeight()) * fontScale;
    // A line the teletype has not reached yet keeps its height, so justified text does not
    // move while it is being revealed.
    if (budget < 1)
        measureOnly = true, budget = 1 << 30;
    if (!wrapping) {
        if (!measureOnly)
            DrawRow(g, font, line, y, budget, rotate);
        return hxToInt(rowAdvance);
    }
    int r = 0;
    // Called for each row. r is the height used so far, and a negative breakPos marks a row with
    // no further break to count. Otherwise breakPos is taken off the budget, so 12 revealed bytes
    // and a break at 10 leave 2 for the next row. A budget of exactly 0 goes on, letting the next
    // row show its fading characters.
    auto emit = [&](const std::string& row, int breakPos) {
        if (!measureOnly)
            DrawRow(g, font, row, y + r, budget, rotate);
        r = hxToInt(float(r) + rowAdvance);
        if (breakPos < 0)
            return true;
        budget -= breakPos;
        return budget >= 0;
    };
    if (Fw::ImageFont::WideLanguage())
        hxText::WrapLineWide(font, line, width, emit);
    else
        hxText::WrapLine(font, line, width, emit);
    return r;
}

void hxTextLabel::DrawContent(Fw::Graphics& g)
{
    Fw::Font* font = hxGetWidgetResources().GetFont(fontName);
    if (!font)
        return;
    if (colour.alpha == 0 && mouseOverColor.alpha == 0)
        return;
    // NoteOverflow sets the shared font to fontScale, so it has to come before the scaling to S
    // below.
    if (LocListingOverflows())
        NoteOverflow(font);
    if (noClipping)
        g.clipRect = kLabelNoClip;
    ClipToLayer(g);
    hoverSpring.target = (isMouseOver && scaleOnMouseOver) ? 1.1f : 1.0f;
    const int hw = width / 2, hh = height / 2;
    // Half of the size lost to animScale goes on each side, which keeps the animation centred:
    // width 100 at animScale 0.5 gives textLeft = 25.
    textLeft = (1 - animScale) * float(hw);
    textTop = (1 - animScale) * float(hh);
    const float S = fontScale * animScale * hoverSpring.position;
    ScaleFont(font, S, shrunkToFit);
    g.font = font;

    const std::string expanded = hxText::ExpandTabs(text);
    std::vector<int> starts;
    const std::vector<std::string> lines = hxText::SplitLines(expanded, &starts);
    // Revealed bytes are counted over the whole expanded text, and each line gets that count less
    // its own start. With 12 revealed, a line starting at 10 has 2, while one starting at 15 has
    // -3 and only takes up height.
    const int visibleBytes = hxText::RevealedBytes(int(expanded.size()), teletype);

    int total = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        total += LayoutLine(g, font, lines[i], 0, visibleBytes - starts[i], true);
    // 0 centres the block, 1 puts it at the bottom, and any other value leaves it at the top:
    // height 100 with a total of 40 gives 30, 60 or 0.
    float voff = 0;
    if (vJustification == 0)
        voff = float(height - total) * 0.5f;
    else if (vJustification == 1)
        voff = float(height - total);
    const float ascent = float(font->GetAscent());
    const float baseline = std::floor(ascent * S + 0.5f) + voff;

    // The border is the same text in black, one pixel right and down, painted first so that the
    // label covers it. Its alpha is the product of the two alphas divided by 255.
    if (border) {
        g.color = Fw::Color(0, 0, 0, hxToInt(float(colour.alpha * animColor.alpha) * 0.003921569f));
        const float savedLeft = textLeft;
        textLeft += 1;
        int y = hxToInt(baseline + 1);
        for (size_t i = 0; i < lines.size(); ++i)
            y += LayoutLine(g, font, lines[i], y, visibleBytes - starts[i], false);
        textLeft = savedLeft;
    }

    // Fully transparent white stands for no hover colour, so such a label keeps its normal colour
    // under the mouse.
    const Fw::Color none = Fw::Color::FromARGB(0x00ffffff);
    const Fw::Color c = (isMouseOver && !(mouseOverColor == none)) ? hxTile::Multiply(mouseOverColor, animColor)
                                                                   : hxTile::Multiply(colour, animColor);
    // Set again after the border pass, which left its own colour in g.
    g.color = c;
    g.colorizeImages = !(c == Fw::Color::White);
    int y = hxToInt(baseline);
    for (size_t i = 0; i < lines.size(); ++i)
        y += LayoutLine(g, font, lines[i], y, visibleBytes - starts[i], false);

    // A positive strikeOutLength limits the line to that many leading bytes; otherwise the whole
    // text is measured. With ascent 20 and S = 1 the line lies at 20 * 0.7 = 14, plus fitOffsetY.
    if (strikeOut) {
        const std::string crossed =
            strikeOutLength > 0 ? expanded.substr(0, std::min(expanded.size(), size_t(strikeOutLength))) : expanded;
        const int w = font->MeasureText(crossed);
        const int sy = hxToInt(double(hxToInt(ascent * (1 - S * 0.3f))) + fitOffsetY);
        const int sx = justification == 0 ? (width - w) / 2 : 0;
        g.FillRect(sx, sy, w, 2);
    }
    // The font is shared: whoever draws with it next gets its plain glyphs.
    if (auto* image = dynamic_cast<Fw::ImageFont*>(font))
        image->SetKeepStrokes(false);
}

// Only button 0 runs the callback. args lives on the stack, so its address is valid only until Run
// returns.
void hxTextLabel::OnClick(int x, int y, int button, int clicks)
{
    if (button != 0 || onClick.empty())
        return;
    hxCallbackArgs args;
    args.sender = static_cast<hxWidget*>(this);
    args.x = x;
    args.y = y;
    hxRegisterCallback::Run(onClick, &args);
}

hxWidget* hxCreateTextLabel(const hxCreateInfo& info)
{
    return new hxTextLabel(info);
}
