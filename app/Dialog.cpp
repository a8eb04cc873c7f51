/*
 * Runs a message box whose buttons are siblings of the panel in the manager, so the panel passes
 * on its own adding, removal, restacking and dragging to them. Clicks come back through
 * ButtonPress and ButtonDepress; the latter stores the result, which ends the loop in
 * WaitForResult. GetPreferredHeight and Draw both step through header, lines and footer, so a
 * change of spacing in one needs the same change in the other. ResizeWithButtons sets the panel's
 * bounds first and places the buttons from them.
 */
#include "app/Dialog.h"

#include "app/AppBase.h"
#include "app/DialogButton.h"
#include "app/StockFont.h"
#include "app/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <algorithm>

namespace Fw {

namespace {

// The position decides the use: 0 header, 1 lines, 2 footer, 3 and 4 the buttons' colours 0 and 1,
// 5 panel fill, 6 panel outline.
const int kDialogColors[7][3] = {
    {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {80, 80, 80}, {255, 255, 255},
};

} // namespace

Dialog::Dialog(int dialogId, bool isModal, const std::string& headerText, const std::string& linesText,
               const std::string& footerText, int mode)
    : dialogListener(gAppBase), header(headerText), footer(footerText), lines(linesText), buttonMode(mode),
      id(dialogId), modal(isModal)
{
    hasTransparencies = true;
    hasAlpha = true;
    priority = 1;
    if (mode == 1 || mode == 2) {
        yesButton = new DialogButton(kYesButtonId, this);
        yesButton->label = mode == 1 ? "YES" : "OK";
        noButton = new DialogButton(kNoButtonId, this);
        noButton->label = mode == 1 ? "NO" : "CANCEL";
    } else if (mode == 3) {
        yesButton = new DialogButton(kYesButtonId, this);
        yesButton->label = footer;
    }
    // Set after the buttons exist: colours 3 and 4 pass on to them.
    SetColorTableRGB(kDialogColors, 7);
}

Dialog::~Dialog()
{
    // While the dialog is still in a manager its buttons are too, and must be taken out before
    // they are deleted or the manager would keep dangling pointers.
    if (manager) {
        if (yesButton)
            manager->RemoveChild(yesButton);
        if (noButton)
            manager->RemoveChild(noButton);
    }
    delete yesButton;
    delete noButton;
    delete headerFont;
    delete linesFont;
}

void Dialog::SetButtonFont(Font* newFont)
{
    if (yesButton)
        yesButton->SetFont(newFont);
    if (noButton)
        noButton->SetFont(newFont);
}

void Dialog::SetHeaderFont(Font* newFont)
{
    delete headerFont;
    // The dialog owns the clone and the caller keeps its own font. After a null font, EnsureFonts
    // puts the stock font back at the next measuring or drawing.
    headerFont = newFont ? newFont->Clone() : nullptr;
}

void Dialog::SetLinesFont(Font* newFont)
{
    delete linesFont;
    linesFont = newFont ? newFont->Clone() : nullptr;
}

// Called by both measuring and drawing, so a height computed before the first draw uses the same
// fonts as the draw.
void Dialog::EnsureFonts()
{
    if (!headerFont)
        headerFont = MakeStockFont("Arial Unicode MS", 14, 0);
    if (!linesFont)
        linesFont = MakeStockFont("Arial Unicode MS", 12, 0);
}

void Dialog::SetColor(int index, const Color& color)
{
    Widget::SetColor(index, color);
    // Shifted by three for the buttons: dialog colour 3 becomes button colour 0, and 4 becomes 1.
    if (index == 3 || index == 4) {
        if (yesButton)
            yesButton->SetColor(index - 3, color);
        if (noButton)
            noButton->SetColor(index - 3, color);
    }
}

void Dialog::AddedToManager(WidgetManager* mgr)
{
    Widget::AddedToManager(mgr);
    if (yesButton)
        mgr->AddChild(yesButton);
    if (noButton)
        mgr->AddChild(noButton);
}

void Dialog::RemovedFromManager(WidgetManager* mgr)
{
    Widget::RemovedFromManager(mgr);
    if (yesButton)
        mgr->RemoveChild(yesButton);
    if (noButton)
        mgr->RemoveChild(noButton);
}

void Dialog::OrderInParentChanged()
{
    if (!manager)
        return;
    // The buttons are not children, so without this a panel brought forward would cover them.
    if (yesButton)
        manager->PutInFront(yesButton, this);
    if (noButton)
        manager->PutInFront(noButton, this);
}

int Dialog::WaitForResult(bool autoKill)
{
    // Also ends when the dialog has left the manager or the loop step returns false, so callers
    // must expect kNoResult.
    while (result == kNoResult && manager && gAppBase && gAppBase->RunLoopStep()) {
    }
    if (autoKill && gAppBase)
        gAppBase->KillDialogWithId(id);
    return result;
}

void Dialog::ButtonPress(int buttonId)
{
    if ((buttonId == kYesButtonId || buttonId == kNoButtonId) && dialogListener)
        dialogListener->DialogButtonPress(id, buttonId);
}

void Dialog::ButtonDepress(int buttonId)
{
    if (buttonId != kYesButtonId && buttonId != kNoButtonId)
        return;
    // Stored before the listener is called, so the listener can already read it, and WaitForResult
    // ends even without a listener.
    result = buttonId;
    if (dialogListener)
        dialogListener->DialogButtonDepress(id, buttonId);
}

int Dialog::GetPreferredHeight(int forWidth)
{
    EnsureFonts();
    int h = contentInsetBottom + contentInsetTop + backgroundInsetBottom + backgroundInsetTop;
    bool some = false;
    if (!header.empty() && headerFont) {
        h += headerFont->GetHeight() - headerFont->GetAscentPadding();
        some = true;
    }
    if (!lines.empty() && linesFont) {
        if (some)
            h += spacing;
        Graphics measure(nullptr);
        measure.font = linesFont;
        // The wrapping width must equal the one Draw uses, including the 4 for a 2 pixel margin on
        // each side; otherwise the lines break differently and the height is wrong.
        h += measure.MeasureWrappedHeight(forWidth - contentInsetRight - contentInsetLeft - backgroundInsetRight -
                                              backgroundInsetLeft - 4,
                                          lines, linesFont->GetLineSpacing() + lineSpacingOffset);
        some = true;
    }
    // In mode 3 the footer is the button's label and takes no line of its own.
    if (!footer.empty() && buttonMode != 3 && headerFont) {
        h += headerFont->GetLineSpacing() + 8 - (some ? 0 : 8);
        some = true;
    }
    // The gap shrinks by 8 when nothing stands above the button: with default insets a bare button
    // gives 48 + 24 + 16 - 8 = 80.
    if (yesButton)
        h += buttonHeight + 16 - (some ? 0 : 8);
    return h;
}

void Dialog::ResizeWithButtons(int newX, int newY, int newWidth, int newHeight)
{
    Resize(float(newX), float(newY), newWidth, newHeight);
    if (!yesButton)
        return;
    // Measured from the panel's position, since the buttons are placed in the manager's
    // coordinates. With the defaults and height 200, the buttons start 152 below the panel's top.
    const int bottomY = int(y) + newHeight - contentInsetBottom - backgroundInsetBottom - buttonHeight;
    if (noButton) {
        // With the defaults and width 300, (300 - 48 - 8) / 2 is 122: the buttons start at 24 and
        // 154, and the second ends at 276, exactly at the right inset.
        const int buttonWidth = (newWidth - contentInsetLeft - contentInsetRight - backgroundInsetLeft -
                                 backgroundInsetRight - 2 * buttonMargin - buttonGap) /
                                2;
        const int yesX = int(x) + backgroundInsetLeft + contentInsetLeft + buttonMargin;
        yesButton->Resize(float(yesX), float(bottomY), buttonWidth, buttonHeight);
        noButton->Resize(float(yesX + buttonGap + buttonWidth), float(bottomY), buttonWidth, buttonHeight);
    } else {
        // A single button fills the whole content width; buttonMargin is not applied to it.
        yesButton->Resize(float(int(x) + backgroundInsetLeft + contentInsetLeft), float(bottomY),
                          newWidth - contentInsetRight - backgroundInsetRight - backgroundInsetLeft -
                              contentInsetLeft,
                          buttonHeight);
    }
}

void Dialog::DrawCentredLine(Graphics& g, int baseline, const std::string& text)
{
    if (!g.font)
        return;
    const int w = g.font->MeasureText(text);
    g.font->DrawText(g, (width - w) / 2, baseline, 0.0f, text, g.color, g.clipRect);
}

void Dialog::Draw(Graphics& g)
{
    EnsureFonts();
    const Rect background(backgroundInsetLeft, backgroundInsetTop, width - backgroundInsetRight - backgroundInsetLeft,
                          height - backgroundInsetBottom - backgroundInsetTop);
    if (componentImage) {
        g.DrawTiledFrame(background, componentImage);
    } else {
        g.color = GetColorOr(6, Color(255, 255, 255, 255));
        g.DrawRect(12, 12, width - 25, height - 25);
        g.color = GetColorOr(5, Color(80, 80, 80, 255));
        g.FillRect(13, 13, width - 26, height - 26);
        g.color = Color(0, 0, 0, 128);
        // The half-transparent shadow is two strips. The right one ends at height - 12, where the
        // bottom one begins, so the corner is not darkened twice.
        g.FillRect(width - 12, 24, 12, height - 36);
        g.FillRect(24, height - 12, width - 24, 12);
    }

    int textY = contentInsetTop + backgroundInsetTop;
    if (!header.empty() && headerFont) {
        // Moves down to the header's baseline. Together with the step after drawing this adds
        // height less ascent padding plus spacing, as GetPreferredHeight counts it.
        textY += headerFont->GetAscent() - headerFont->GetAscentPadding();
        g.font = headerFont;
        g.color = GetColor(0);
        DrawCentredLine(g, textY, header);
        textY += headerFont->GetHeight() - headerFont->GetAscent() + spacing;
    }
    if (linesFont) {
        g.font = linesFont;
        g.color = GetColor(1);
        // Colour escapes are switched on for the lines only, and the caller's setting is put back
        // afterwards.
        const bool escapes = g.colorEscapes;
        g.colorEscapes = true;
        textY += g.DrawTextWrapped(Rect(backgroundInsetLeft + contentInsetLeft + 2, textY,
                                        width - contentInsetRight - backgroundInsetLeft - contentInsetLeft -
                                            backgroundInsetRight - 4,
                                        0),
                                   lines, linesFont->GetLineSpacing() + lineSpacingOffset, linesJustification);
        g.colorEscapes = escapes;
    }
    if (!footer.empty() && buttonMode != 3 && headerFont) {
        textY += headerFont->GetLineSpacing() + 8;
        g.font = headerFont;
        g.color = GetColor(2);
        DrawCentredLine(g, textY, footer);
    }
}

void Dialog::ChangeCursor()
{
    if (!gAppBase)
        return;
    gAppBase->cursorKind = 11;
    gAppBase->OnSetCursor();
}

void Dialog::MouseDownButton(int localX, int localY, int button, int clicks)
{
    // Any other click count starts no drag, so the drag and release that follow it do nothing.
    if (clicks != 1)
        return;
    ChangeCursor();
    dragging = true;
    grabX = localX;
    grabY = localY;
}

void Dialog::MouseDrag(int localX, int localY)
{
    if (!dragging)
        return;
    const int managerWidth = manager ? manager->width : width;
    const int managerHeight = manager ? manager->height : height;
    // The panel may overhang each edge by 8: width 300 in an 800 wide manager allows -8 to 508.
    // The inner max keeps the upper bound from falling below the lower when the panel is larger
    // than the manager, as std::clamp requires.
    const int newX = std::clamp(int(x + float(localX - grabX)), -8, std::max(-8, managerWidth - width + 8));
    const int newY = std::clamp(int(y + float(localY - grabY)), -8, std::max(-8, managerHeight - height + 8));
    // Keeps the grab point inside the panel, so that the pointer stays on it.
    grabX = int(x + float(localX)) - newX;
    // For a width of 300 this keeps the grab point between 8 and 291.
    grabX = grabX <= 7 ? 8 : std::min(grabX, width - 9);
    grabY = int(y + float(localY)) - newY;
    grabY = grabY <= 7 ? 8 : std::min(grabY, height - 9);
    // The buttons sit beside the panel in the manager: they move with it.
    const float dx = float(newX) - x;
    const float dy = float(newY) - y;
    // Comes after the deltas are taken, because they are measured from the panel's old position.
    Move(float(newX), float(newY));
    for (DialogButton* b : {yesButton, noButton})
        if (b)
            b->Move(b->x + dx, b->y + dy);
}

void Dialog::MouseUpButton(int localX, int localY, int button, int clicks)
{
    if (!dragging)
        return;
    ChangeCursor();
    dragging = false;
}

} // namespace Fw
