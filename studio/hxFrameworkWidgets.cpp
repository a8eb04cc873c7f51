/*
 * Puts four framework controls behind numbered text properties, so that a layout or an editor can
 * set them by index. The index passed to GetPropertyText and SetPropertyText is the row in the
 * wrapper's kProperties table, and rows without a case of their own fall through to the common
 * handlers. Image names stay text and are looked up in the resource cache while drawing, whereas a
 * font is looked up when its property is set. The functions at the end build the wrappers from a
 * creation record.
 */
#include "studio/hxWidgetClasses.h"
#include "studio/hxFrameworkWidgets.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageFont.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxTileFrames.h"
#include "studio/hxWidgetResources.h"

namespace {

// An empty name gives null without asking the cache, so an unset property simply means "no image".
Fw::Image* CacheImage(const std::string& name)
{
    return name.empty() ? nullptr : hxGetWidgetResources().GetImage(name, -1, nullptr);
}

Fw::Font* CacheFont(const std::string& name)
{
    return name.empty() ? nullptr : hxGetWidgetResources().GetFont(name);
}

// The editor decorations of the template's draw, for wrappers that draw in their own order.
template <class W>
void EditorHighlight(W* w, Fw::Graphics& g, uint32_t selectionTime)
{
    // The difference is read as signed so that the test survives a wrap of the 32-bit counter:
    // selected at 0xFFFFFFF6 and drawn at tick 50, the difference is 60 and the highlight still
    // shows. It ends once 150 ticks have passed.
    if (int32_t(hxDetail::Ticks() - selectionTime) < 150) {
        g.color = Fw::Color(128, 128, 128, 128);
        g.FillRect(0, 0, w->width, w->height);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Check box

const hxPropertyInfo hxCheckBox::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"OnClickCallback", kPropText},
    {"Visible", kPropInt},
    {"CheckedImage", kPropText},
    {"UnCheckedImage", kPropText},
    {"IsChecked", kPropInt},
    {"Layer", kPropInt},
    {"Color", kPropColor},
    {"ID", kPropInt},
    {"AnimColor", kPropColor},
    {nullptr, 0},
};

// The control base is built before the listener base, so the control may store the listener
// pointer during construction but must not call through it yet.
hxCheckBox::hxCheckBox(const hxCreateInfo& info)
    : hxWidgetEx<Fw::Checkbox>(kProperties, info, static_cast<Fw::CheckboxListener*>(this))
{
    zOrder = 1;
    color = Fw::Color::White;
}

hxCheckBox::~hxCheckBox() = default;

// Replaces the template's draw to fix the order: tint, images, control, then the editor's
// highlight on top.
void hxCheckBox::Draw(Fw::Graphics& g)
{
    const Fw::Color c = hxTile::Multiply(animColor, color);
    // A fully transparent product ends the draw here, so the editor highlight and the selection
    // overlay are left out as well.
    if (c.alpha == 0)
        return;
    g.color = c;
    // White is the neutral tint, so colouring is switched on just for products that differ from
    // it.
    g.colorizeImages = !(c == Fw::Color::White);
    // Both pointers are refreshed from the names at each draw. That is why the property setter can
    // store the text alone.
    checkedImage = CacheImage(checkedImageName);
    uncheckedImage = CacheImage(uncheckedImageName);
    Fw::Checkbox::Draw(g);
    EditorHighlight(this, g, m_selectionTime);
    if (hxDetail::EditorMode() && m_selected)
        hxDetail::QueueOverlay(this, 255);
}

// Rows 0 to 4, 6 and 10 are left to the common handler. Inserting a row in kProperties shifts the
// numbers here and in SetPropertyText, so the three must change together.
void hxCheckBox::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = onClick; break;
    case 7: out = checkedImageName; break;
    case 8: out = uncheckedImageName; break;
    case 9: out = hxIntText(checked); break;
    case 11: out = hxColorText(color); break;
    case 12: out = hxIntText(id); break;
    case 13: out = hxColorText(animColor); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxCheckBox::SetPropertyText(int i, const std::string& text, int flags)
{
    // Binds the text, the row and the flags, so that a case passes just the old value; the result
    // is what gets stored.
    auto integer = [&](int old) { return IntFromText(text, this, i, old, flags); };
    switch (i) {
    case 5: onClick = ReportTextChange(text, this, i, onClick, flags); break;
    case 7: checkedImageName = ReportTextChange(text, this, i, checkedImageName, flags); break;
    case 8: uncheckedImageName = ReportTextChange(text, this, i, uncheckedImageName, flags); break;
    case 9: checked = integer(checked) != 0; break; // no listener, no redraw
    case 11: color = ColorFromText(text, this, i, color, flags); break;
    case 12: id = integer(id); break;
    case 13: animColor = ColorFromText(text, this, i, animColor, flags); break;
    default: SetCommonPropertyText(i, text, flags); break;
    }
}

// ---------------------------------------------------------------------------------------
// Edit box

const hxPropertyInfo hxEditWidget::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Color", kPropColor},
    {"FontName", kPropText},
    {"OnClickCallback", kPropText},
    {"Text", kPropText},
    {"FontScale", kPropFloat},
    {"StrikeOut", kPropInt},
    {"Visible", kPropInt},
    {"BackColor", kPropColor},
    {"OutlineColor", kPropColor},
    {"Middle", kPropInt},
    {"Layer", kPropInt},
    {nullptr, 0},
};

hxEditWidget::hxEditWidget(const hxCreateInfo& info)
    : hxWidgetEx<Fw::EditWidget>(kProperties, info, static_cast<Fw::EditListener*>(this))
{
    zOrder = 1;
    SetColor(2, Fw::Color(0, 0, 0, 255));
    // Slots 0 and 1 back the "BackColor" and "OutlineColor" properties, slot 2 backs "Color". With
    // an alpha of 1 the first two start out practically invisible.
    SetColor(0, Fw::Color(1, 1, 1, 1));
    SetColor(1, Fw::Color(1, 1, 1, 1));
}

hxEditWidget::~hxEditWidget() = default;

// Pushes the current name and scale to the control. Both setters call it, so the two properties
// may arrive in either order: a scale set while the name is empty does nothing yet and takes
// effect when the name follows.
void hxEditWidget::ApplyFont()
{
    Fw::Font* cached = CacheFont(fontName);
    // A name that yields no font leaves the control with the font it had.
    if (!cached)
        return;
    // The scale applies to image fonts; another kind of font is handed over unscaled.
    auto* image = dynamic_cast<Fw::ImageFont*>(cached);
    if (image)
        image->SetScale(fontScale);
    // The scale has to be set before this call, since a later change to the cached font would not
    // reach the copy.
    SetFont(cached, nullptr); // the control keeps its own copy
    if (image)
        image->Prepare();
}

void hxEditWidget::GetPropertyText(int i, std::string& out)
{
    // The colours are read back from the control's slots; the wrapper keeps no second copy that
    // could drift apart.
    switch (i) {
    case 5: out = hxColorText(GetColor(2)); break;
    case 6: out = fontName; break;
    case 7: out = onClick; break;
    case 8: out = text; break;
    case 9: out = hxFloatText(fontScale); break;
    case 10: out = hxIntText(strikeOut); break;
    case 12: out = hxColorText(GetColor(0)); break;
    case 13: out = hxColorText(GetColor(1)); break;
    case 14: out = hxIntText(centred); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxEditWidget::SetPropertyText(int i, const std::string& value, int flags)
{
    auto integer = [&](int old) { return IntFromText(value, this, i, old, flags); };
    switch (i) {
    case 5: {
        // One property drives three slots: 2 and 3 take the colour itself, 4 its inverse with the
        // same alpha. (255, 200, 0, 128) gives (0, 55, 255, 128) in slot 4. The constructor sets
        // slot 2 but not 3 and 4, so those two keep the control's own values until "Color" is set.
        const Fw::Color c = ColorFromText(value, this, i, GetColor(2), flags);
        SetColor(2, c);
        SetColor(3, c);
        SetColor(4, Fw::Color(255 - c.red, 255 - c.green, 255 - c.blue, c.alpha));
        break;
    }
    case 6:
        fontName = ReportTextChange(value, this, i, fontName, flags);
        ApplyFont();
        break;
    case 7: onClick = ReportTextChange(value, this, i, onClick, flags); break;
    case 8: text = ReportTextChange(value, this, i, text, flags); break; // caret and scroll stay
    case 9:
        fontScale = FloatFromText(value, this, i, fontScale, flags);
        ApplyFont();
        break;
    case 10: strikeOut = integer(strikeOut) != 0; break;
    case 12: SetColor(0, ColorFromText(value, this, i, GetColor(0), flags)); break;
    case 13: SetColor(1, ColorFromText(value, this, i, GetColor(1), flags)); break;
    case 14: centred = integer(centred) != 0; break;
    default: SetCommonPropertyText(i, value, flags); break;
    }
}

// ---------------------------------------------------------------------------------------
// List

const hxPropertyInfo hxListWidget::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"Color", kPropColor},
    {"ItemImage", kPropText},
    {"HoverImage", kPropText},
    {"SelectImage", kPropText},
    {"OnClickCallback", kPropText},
    {"IgnoreMouseClicks", kPropInt},
    {"Visible", kPropInt},
    {"OnMouseEnterCallback", kPropText},
    {"OnMouseLeaveCallback", kPropText},
    {"FontName", kPropText},
    {"Interval", kPropInt},
    {"Centered", kPropInt},
    {"Layer", kPropInt},
    {"Color_BKG", kPropColor},
    {"Color_OUTLINE", kPropColor},
    {"Color_TEXT", kPropColor},
    {"Color_HILITE", kPropColor},
    {"Color_SELECT", kPropColor},
    {"Color_SELECT_TEXT", kPropColor},
    {"TopOffset", kPropInt},
    {nullptr, 0},
};

hxListWidget::hxListWidget(const hxCreateInfo& info) : hxWidgetEx<Fw::ListWidget>(kProperties, info)
{
    zOrder = 1;
    Resize(0, 0, 100, 100);
    // Slots 0 to 5 in the order of property rows 18 to 23, with alpha in the top byte: background,
    // outline and select start transparent, and the text colour has alpha 200.
    static const uint32_t kColours[6] = {0x00ffffff, 0x00ffffff, 0xc8ffc8c8, 0xffffffff, 0x00ffffff, 0xffffffff};
    for (int c = 0; c < 6; ++c)
        SetColor(c, Fw::Color::FromARGB(kColours[c]));
    // The item images are spaced by interval and the control has its own itemHeight, so the two
    // must change together, as they do in the setter.
    itemHeight = interval;
    // The font name stays empty here, which is how Draw recognises a list that is still on the
    // default font.
    font = CacheFont(kDefaultFont);
    // Something to see in the editor until a screen fills the list.
    AddLine("Test 1", false);
    AddLine("Test 2", false);
    AddLine("Test 3", false);
}

hxListWidget::~hxListWidget() = default;

void hxListWidget::Draw(Fw::Graphics& g)
{
    const bool editor = hxDetail::EditorMode();
    // In the editor a hidden list loses its item images and highlight, but the control below still
    // draws its lines.
    if (!(m_editorHidden && editor)) {
        DrawContent(g);
        EditorHighlight(this, g, m_selectionTime);
    }
    // Tries again at each draw until the default font can be had. A list with a font name is left
    // alone, even if that name gave no font.
    if (!font && fontName.empty())
        font = CacheFont(kDefaultFont);
    Fw::ListWidget::Draw(g); // the lines lie on the images
    if (editor && m_selected)
        hxDetail::QueueOverlay(this, 255);
}

void hxListWidget::DrawContent(Fw::Graphics& g)
{
    Fw::Image* item = CacheImage(itemImage);
    Fw::Image* selected = CacheImage(selectImage);
    for (int i = 0; i < GetLineCount(); ++i) {
        // A screen may fill the list with many lines: the rest lie beyond any layout.
        const long long y = (long long)i * interval + topOffset + 4;
        // Tested before y is narrowed to int for drawing.
        if (y < -kMaxLayoutPixels || y > kMaxLayoutPixels)
            break;
        // Images keep their own size and start at the left edge; the width of the list does not
        // stretch them.
        if (item)
            g.DrawImageInRect(item, 0, int(y), item->width, item->height);
        // Drawn after the item image of the same line, so it covers it.
        if (selected && i == selectedLine)
            g.DrawImageInRect(selected, 0, int(y), selected->width, selected->height);
    }
}

void hxListWidget::OnClick(int x, int y, int button, int clicks)
{
    if (button != 0 || onClick.empty())
        return;
    // The arguments live on the stack, so a callback must not keep the pointer after it returns.
    hxCallbackArgs args;
    // With several base classes the hxWidget part may lie at another address than the object
    // itself, hence the explicit cast.
    args.sender = static_cast<hxWidget*>(this);
    args.x = x;
    args.y = y;
    hxRegisterCallback::Run(onClick, &args);
}

void hxListWidget::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = hxColorText(colour); break;
    case 6: out = itemImage; break;
    case 7: out = hoverImage; break;
    case 8: out = selectImage; break;
    case 9: out = onClick; break;
    case 12: out = onMouseEnter; break;
    case 13: out = onMouseLeave; break;
    case 14: out = fontName; break;
    case 15: out = hxIntText(interval); break;
    case 16: out = hxIntText(centered); break;
    case 18: case 19: case 20: case 21: case 22: case 23:
        // Reading the text colour brings every line back to it.
        if (i == 20)
            ResetLineColors();
        // Row 18 is slot 0 and row 23 is slot 5; the setter uses the same shift.
        out = hxColorText(GetColor(i - 18));
        break;
    case 24: out = hxIntText(topOffset); break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxListWidget::SetPropertyText(int i, const std::string& value, int flags)
{
    auto integer = [&](int old) { return IntFromText(value, this, i, old, flags); };
    auto str = [&](const std::string& old) { return ReportTextChange(value, this, i, old, flags); };
    switch (i) {
    case 5: colour = ColorFromText(value, this, i, colour, flags); break;
    case 6: itemImage = str(itemImage); break;
    case 7: hoverImage = str(hoverImage); break;
    case 8: selectImage = str(selectImage); break;
    case 9: onClick = str(onClick); break;
    case 12: onMouseEnter = str(onMouseEnter); break;
    case 13: onMouseLeave = str(onMouseLeave); break;
    case 14:
        fontName = str(fontName);
        // An empty name makes the font null here and Draw then puts the default back. A name the
        // cache cannot serve leaves the list without a font.
        font = CacheFont(fontName);
        break;
    case 15:
        interval = hxClampPixels(integer(interval));
        // Takes the clamped value, not the raw input, so that lines and images keep the same
        // spacing.
        itemHeight = interval;
        break;
    case 16:
        centered = integer(centered) != 0;
        justification = centered ? 1 : 0;
        break;
    case 18: case 19: case 20: case 21: case 22: case 23:
        SetColor(i - 18, ColorFromText(value, this, i, GetColor(i - 18), flags));
        break;
    case 24: topOffset = hxClampPixels(integer(topOffset)); break;
    default: SetCommonPropertyText(i, value, flags); break;
    }
}

// ---------------------------------------------------------------------------------------
// Slider

const hxPropertyInfo hxSlider::kProperties[] = {
    {"Top", kPropFloat},
    {"Left", kPropFloat},
    {"Width", kPropInt},
    {"Height", kPropInt},
    {"zOrder", kPropInt},
    {"OnClickCallback", kPropText},
    {"Visible", kPropInt},
    {"TrackImage", kPropText},
    {"ThumbImage", kPropText},
    {"Layer", kPropInt},
    {"ThumbOverImage", kPropText},
    {nullptr, 0},
};

hxSlider::hxSlider(const hxCreateInfo& info)
    : hxWidgetEx<Fw::Slider>(kProperties, info, static_cast<Fw::SliderListener*>(this))
{
    zOrder = 1;
}

hxSlider::~hxSlider() = default;

void hxSlider::DrawContent(Fw::Graphics&)
{
    // Runs after the control drew: the images chosen here show in the next draw.
    trackImage = CacheImage(trackImageName);
    // GetMouseX has already taken off the screen margin, so the position can be compared with the
    // slider's layout position.
    const int mx = GetMouseX(), my = GetMouseY();
    // The edges count as inside: with left 100 and width 50, x from 100 to 150 is over the slider.
    const float left = GetLeft(), top = GetTop();
    const bool over = float(mx) >= left && float(mx) <= left + float(width) && float(my) >= top &&
                      float(my) <= top + float(height);
    // Without a name for the hover image the normal thumb stays while the mouse is over.
    thumbImage = CacheImage(over && !thumbOverImageName.empty() ? thumbOverImageName : thumbImageName);
}

void hxSlider::GetPropertyText(int i, std::string& out)
{
    switch (i) {
    case 5: out = onClick; break;
    case 7: out = trackImageName; break;
    case 8: out = thumbImageName; break;
    case 10: out = thumbOverImageName; break;
    default: GetCommonPropertyText(i, out); break;
    }
}

void hxSlider::SetPropertyText(int i, const std::string& value, int flags)
{
    // Just the names are stored; DrawContent turns them into images later.
    auto str = [&](const std::string& old) { return ReportTextChange(value, this, i, old, flags); };
    switch (i) {
    case 5: onClick = str(onClick); break;
    case 7: trackImageName = str(trackImageName); break;
    case 8: thumbImageName = str(thumbImageName); break;
    case 10: thumbOverImageName = str(thumbOverImageName); break;
    default: SetCommonPropertyText(i, value, flags); break;
    }
}

// The caller takes over the new object; these creation functions keep no pointer to it.
hxWidget* hxCreateEditWidget(const hxCreateInfo& info)
{
    return new hxEditWidget(info);
}

hxWidget* hxCreateCheckBox(const hxCreateInfo& info)
{
    return new hxCheckBox(info);
}

hxWidget* hxCreateSlider(const hxCreateInfo& info)
{
    return new hxSlider(info);
}

hxWidget* hxCreateListWidget(const hxCreateInfo& info)
{
    return new hxListWidget(info);
}
