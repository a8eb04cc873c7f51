/*
 * Edits one line of text by keyboard and mouse, both working on text, caretPos, selectionAnchor
 * and scrollStart. KeyChar and KeyDown ask the listener and call ProcessKey, which saves the old
 * state, runs one command and leaves FinishKey to apply the limits, scroll and then keep or revert
 * the result. The mouse handlers set caret and anchor directly from GetCharAt. Draw, GetCharAt and
 * FocusCursor measure the same displayed string and have to agree on margins and scroll.
 */
#include "app/EditWidget.h"

#include "base/Numeric.h"

#include "app/AppBase.h"
#include "app/EditListener.h"
#include "app/StockFont.h"
#include "app/WidgetManager.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"

#include <algorithm>
#include <cstdlib>

namespace Fw {

namespace {

// Draw reads these by index: 0 background, 1 border, 2 normal text, 3 selection band or caret, 4
// text inside the band.
const int kEditColors[5][3] = {
    {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255},
};

enum : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyRight = 39,
    kKeyDelete = 46,
};

// Ctrl with a letter yields the letter's place in the alphabet: C is 3, V 22, X 24 and Z 26.
enum : char {
    kCharCopy = 3,
    kCharPaste = 22,
    kCharCut = 24,
    kCharUndo = 26,
};

} // namespace

EditWidget::EditWidget(EditListener* editListener) : listener(editListener)
{
    SetColorTableRGB(kEditColors, 5);
}

EditWidget::~EditWidget()
{
    delete font;
    ClearWidthCheckFonts();
}

void EditWidget::EnsureFont()
{
    if (!font)
        font = MakeStockFont("Arial Unicode MS", 10, 0);
}

void EditWidget::ChangeCursor()
{
    if (!gAppBase)
        return;
    gAppBase->cursorKind = 11;
    gAppBase->OnSetCursor();
}

int EditWidget::Measure(const std::string& s, int from, int to)
{
    if (!font || to <= from)
        return 0;
    from = std::clamp(from, 0, int(s.size()));
    to = std::clamp(to, from, int(s.size()));
    return font->MeasureText(s.substr(size_t(from), size_t(to - from)));
}

bool EditWidget::HasWidth(char ch)
{
    return !font || font->MeasureChar(static_cast<unsigned char>(ch)) != 0;
}

const std::string& EditWidget::GetDisplayString()
{
    if (maskChar == 0)
        return text;
    if (displayText.size() != text.size())
        displayText.assign(text.size(), maskChar);
    return displayText;
}

// The box keeps clones, so the caller's fonts stay the caller's. With a null widthCheckFont the
// check list ends up empty and the pixel limit is measured with the box's own font.
void EditWidget::SetFont(Font* newFont, Font* widthCheckFont)
{
    delete font;
    font = newFont ? newFont->Clone() : nullptr;
    ClearWidthCheckFonts();
    if (widthCheckFont)
        AddWidthCheckFont(widthCheckFont);
}

void EditWidget::AddWidthCheckFont(Font* checkFont)
{
    if (checkFont)
        widthCheckFonts.emplace_back(checkFont->Clone(), -1);
}

void EditWidget::ClearWidthCheckFonts()
{
    for (auto& entry : widthCheckFonts)
        delete entry.first;
    widthCheckFonts.clear();
}

// The caret at the end and the anchor at 0 form the selection. No limit is applied here, so a text
// longer than maxChars can stay until a key reaches FinishKey.
void EditWidget::SetText(const std::string& newText, bool resetScroll)
{
    text = newText;
    caretPos = int(text.size());
    selectionAnchor = 0;
    if (resetScroll)
        scrollStart = 0;
    else
        FocusCursor(true);
    Invalidate();
}

bool EditWidget::IsPartOfWord(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// Each check font has to pass. A limit of 0 or less falls back to maxPixels: with maxPixels 100,
// limits of -1 and 80 test against 100 and 80. If neither is positive, that font sets no limit.
bool EditWidget::FitsPixelLimits(const std::string& candidate)
{
    if (widthCheckFonts.empty())
        return maxPixels <= 0 || !font || font->MeasureText(candidate) <= maxPixels;
    for (auto& [checkFont, limit] : widthCheckFonts) {
        const int pixels = limit > 0 ? limit : maxPixels;
        if (pixels > 0 && checkFont->MeasureText(candidate) > pixels)
            return false;
    }
    return true;
}

// Cuts from the end. The fonts work in turn on one shrinking text, so a later font starts from
// what the earlier ones left.
void EditWidget::EnforceMaxPixels()
{
    if (maxPixels <= 0 && widthCheckFonts.empty())
        return;
    if (widthCheckFonts.empty()) {
        if (font)
            while (!text.empty() && font->MeasureText(text) > maxPixels)
                text.pop_back();
        return;
    }
    for (auto& [checkFont, limit] : widthCheckFonts) {
        const int pixels = limit > 0 ? limit : maxPixels;
        if (pixels <= 0)
            continue;
        while (!text.empty() && checkFont->MeasureText(text) > pixels)
            text.pop_back();
    }
}

// Callers check HasSelection first: an anchor of -1 would become a huge erase position, and
// std::string::erase would throw.
void EditWidget::DeleteSelection()
{
    const int from = std::min(caretPos, selectionAnchor);
    const int to = std::max(caretPos, selectionAnchor);
    text.erase(size_t(from), size_t(to - from));
    caretPos = from;
    selectionAnchor = -1;
}

bool EditWidget::Paste()
{
    const std::string clip = gAppBase ? gAppBase->GetClipboardText() : std::string();
    if (clip.empty())
        return false;
    std::string insert;
    for (char ch : clip) {
        if (ch == '\r' || ch == '\n')
            break;
        if (HasWidth(ch) && listener->AllowChar(id, ch))
            insert += ch;
    }
    // The selection goes before the limits are applied, so its room counts for the pasted text.
    if (HasSelection())
        DeleteSelection();
    caretPos = std::clamp(caretPos, 0, int(text.size()));
    // Only what fits goes in: the limits cut the pasted text, never the text already there.
    if (maxChars != -1)
        insert.resize(std::min(insert.size(), size_t(std::max(0, maxChars - int(text.size())))));
    // Shortens the insertion until the whole text would fit in pixels. With maxChars 10 and 7
    // characters present, a paste of 5 has already been cut to 3.
    while (!insert.empty()) {
        std::string candidate = text;
        candidate.insert(size_t(caretPos), insert);
        if (FitsPixelLimits(candidate))
            break;
        insert.pop_back();
    }
    text.insert(size_t(caretPos), insert);
    caretPos += int(insert.size());
    return true;
}

void EditWidget::ProcessKey(int key, char ch)
{
    if (key == kKeyShift || key == kKeyControl)
        return;
    KeyContext k;
    k.shift = manager && manager->keyDown[kKeyShift];
    k.ctrl = manager && manager->keyDown[kKeyControl];
    k.ch = ch;
    KeyOutcome out;
    out.clearSelection = !k.shift;
    // Shift anchors the selection before the command moves the caret; if the caret stays put,
    // FinishKey removes the anchor again.
    if (k.shift && selectionAnchor == -1)
        selectionAnchor = caretPos;

    const std::string oldText = text;
    const int oldCaret = caretPos;
    const int oldAnchor = selectionAnchor;

    KeyCommand command = nullptr;
    // Clipboard and undo are chosen by character, the rest by key code. KeyChar passes key 0,
    // which matches no table entry and so leads to TypeCharacter.
    if (ch == kCharCopy || ch == kCharCut)
        command = &EditWidget::CopyOrCutSelection;
    else if (ch == kCharPaste)
        command = &EditWidget::PasteCommand;
    else if (ch == kCharUndo)
        command = &EditWidget::UndoCommand;
    else
        command = CommandForKey(key);
    (this->*command)(k, out);
    FinishKey(oldText, oldCaret, oldAnchor, out);
}

EditWidget::KeyCommand EditWidget::CommandForKey(int key)
{
    static const struct {
        int key;
        KeyCommand command;
    } kCommands[] = {
        {kKeyBack, &EditWidget::BackspaceCommand}, {kKeyReturn, &EditWidget::ReturnCommand},
        {kKeyEnd, &EditWidget::EndCommand},        {kKeyHome, &EditWidget::HomeCommand},
        {kKeyLeft, &EditWidget::LeftCommand},      {kKeyRight, &EditWidget::RightCommand},
        {kKeyDelete, &EditWidget::DeleteCommand},
    };
    for (const auto& entry : kCommands)
        if (entry.key == key)
            return entry.command;
    // A key without an entry arrives there with character 0, which is rejected and leaves the
    // selection alone.
    return &EditWidget::TypeCharacter;
}

void EditWidget::CopyOrCutSelection(const KeyContext& key, KeyOutcome& out)
{
    if (!HasSelection())
        return;
    const int from = std::min(caretPos, selectionAnchor);
    const int to = std::max(caretPos, selectionAnchor);
    // A password box hands out its mask characters, never the text.
    if (gAppBase)
        gAppBase->CopyToClipboard(GetDisplayString().substr(size_t(from), size_t(to - from)));
    if (key.ch == kCharCopy) {
        out.clearSelection = false;
    } else {
        DeleteSelection();
        out.changed = true;
    }
}

void EditWidget::PasteCommand(const KeyContext&, KeyOutcome& out)
{
    if (Paste())
        out.changed = true;
}

// Swaps the current state with the saved one, so a second undo in a row brings back what the first
// removed. It leaves changed false, since FinishKey would otherwise overwrite the state just
// swapped out.
void EditWidget::UndoCommand(const KeyContext&, KeyOutcome& out)
{
    lastChangePos = -1;
    std::swap(text, undoText);
    std::swap(caretPos, undoCaretPos);
    std::swap(selectionAnchor, undoSelectionAnchor);
    out.clearSelection = false;
}

void EditWidget::BackspaceCommand(const KeyContext&, KeyOutcome& out)
{
    if (text.empty())
        return;
    if (HasSelection()) {
        DeleteSelection();
        out.changed = true;
        return;
    }
    const int oldCaret = caretPos;
    if (caretPos > 0 && caretPos <= int(text.size()))
        text.erase(size_t(caretPos - 1), 1);
    // At caret 0 nothing is erased and this gives -1, which FinishKey clamps back to 0.
    --caretPos;
    selectionAnchor = -1;
    // Characters removed one after another make one undo step.
    out.changed = oldCaret != lastChangePos + 1;
    // After a Backspace at caret 4 this is 2; the next one, at caret 3, equals it plus 1 and joins
    // the same undo step.
    lastChangePos = oldCaret - 2;
}

void EditWidget::ReturnCommand(const KeyContext&, KeyOutcome&) { listener->EditTextEntered(id, text); }

void EditWidget::EndCommand(const KeyContext&, KeyOutcome&) { caretPos = int(text.size()); }

void EditWidget::HomeCommand(const KeyContext&, KeyOutcome&) { caretPos = 0; }

// Ctrl skips separators and then a word: in "ab cd" the caret goes from 5 to 3, then to 0. Without
// Ctrl and Shift, a selection collapses to its left end.
void EditWidget::LeftCommand(const KeyContext& key, KeyOutcome&)
{
    const std::string& shown = GetDisplayString();
    const int length = int(shown.size());
    if (key.ctrl) {
        while (caretPos > 0 && caretPos <= length && !IsPartOfWord(shown[size_t(caretPos - 1)]))
            --caretPos;
        while (caretPos > 0 && caretPos <= length && IsPartOfWord(shown[size_t(caretPos - 1)]))
            --caretPos;
    } else if (key.shift || selectionAnchor == -1) {
        --caretPos;
    } else {
        caretPos = std::min(caretPos, selectionAnchor);
    }
}

void EditWidget::RightCommand(const KeyContext& key, KeyOutcome&)
{
    const std::string& shown = GetDisplayString();
    const int length = int(shown.size());
    // These loops look one character ahead and leave the last step to the increment below: in "ab
    // cd" they go from 0 to 2, and the increment lands on 3, before the c.
    if (key.ctrl) {
        while (caretPos >= 0 && caretPos < length - 1 && IsPartOfWord(shown[size_t(caretPos + 1)]))
            ++caretPos;
        while (caretPos >= 0 && caretPos < length - 1 && !IsPartOfWord(shown[size_t(caretPos + 1)]))
            ++caretPos;
    }
    if (key.shift || selectionAnchor == -1)
        ++caretPos;
    else
        caretPos = std::max(caretPos, selectionAnchor);
}

void EditWidget::DeleteCommand(const KeyContext&, KeyOutcome& out)
{
    if (text.empty())
        return;
    if (HasSelection()) {
        DeleteSelection();
        out.changed = true;
        return;
    }
    if (caretPos >= 0 && caretPos < int(text.size()))
        text.erase(size_t(caretPos), 1);
    // Delete leaves the caret in place, so a repeat at the same position continues the undo step.
    out.changed = caretPos != lastChangePos;
    lastChangePos = caretPos;
}

void EditWidget::TypeCharacter(const KeyContext& key, KeyOutcome& out)
{
    const char ch = key.ch;
    // Unsigned, so that bytes above 127 do not compare as negative where char is signed.
    const auto code = static_cast<unsigned char>(ch);
    const bool allowed8Bit = !gAppBase || gAppBase->allow8BitChars;
    if (!(code > 31 && (allowed8Bit || code <= 127) && HasWidth(ch) && listener->AllowChar(id, ch))) {
        out.clearSelection = false;
        return;
    }
    caretPos = std::clamp(caretPos, 0, int(text.size()));
    if (!HasSelection()) {
        text.insert(size_t(caretPos), 1, ch);
        // Characters typed one after another make one undo step.
        out.changed = caretPos != lastChangePos + 1;
        // In a fresh box, a typed at 0 opens an undo step; b at 1 and c at 2 each sit at this
        // value plus 1 and join it, so one undo removes all three.
        lastChangePos = caretPos;
    } else {
        DeleteSelection();
        text.insert(size_t(caretPos), 1, ch);
        out.changed = true;
    }
    ++caretPos;
    selectionAnchor = -1;
    FocusCursor(false);
}

// The limits trim first, the caret is then brought into the trimmed text, and the listener judges
// the result. Trimming takes the end: with maxChars 3, typing x in front of abc gives xab.
void EditWidget::FinishKey(const std::string& oldText, int oldCaret, int oldAnchor, const KeyOutcome& out)
{
    if (maxChars != -1 && int(text.size()) > maxChars)
        text.resize(size_t(maxChars));
    EnforceMaxPixels();

    // Has to come before FocusCursor: with a caret of -1 its first loop would never end, because
    // scrollStart stops at 0.
    caretPos = std::clamp(caretPos, 0, int(text.size()));
    if (caretPos != oldCaret) {
        blinkCounter = 0;
        caretVisible = true;
    }
    FocusCursor(true);
    // LeftCommand and RightCommand take an anchor other than -1 for a selection, so one equal to
    // the caret has to go.
    if (out.clearSelection || selectionAnchor == caretPos)
        selectionAnchor = -1;
    if (selectionAnchor > int(text.size()))
        selectionAnchor = int(text.size());

    // Asked after caret moves too, not just after edits. A refusal records no undo state.
    if (!listener->AllowText(id, text)) {
        text = oldText;
        caretPos = oldCaret;
        selectionAnchor = oldAnchor;
    } else if (out.changed) {
        undoText = oldText;
        undoCaretPos = oldCaret;
        undoSelectionAnchor = oldAnchor;
    }
    Invalidate();
}

// Spreads from the caret over word characters both ways, leaving the anchor at the start and the
// caret after the end: in "ab cd" a caret of 3 selects 3 to 5. A caret at the end of the text
// selects nothing.
void EditWidget::HiliteWord()
{
    const std::string& shown = GetDisplayString();
    const int length = int(shown.size());
    if (caretPos < 0 || caretPos >= length)
        return;
    selectionAnchor = caretPos;
    while (selectionAnchor > 0 && IsPartOfWord(shown[size_t(selectionAnchor - 1)]))
        --selectionAnchor;
    while (caretPos < length - 1 && IsPartOfWord(shown[size_t(caretPos + 1)]))
        ++caretPos;
    if (caretPos < length)
        ++caretPos;
}

// A character counts once the point reaches its middle. With 10-pixel characters, left-aligned and
// unscrolled, the thresholds are 10, 20 and 30, so x 22 gives 2. The origin follows textX in Draw
// and has to change with it.
int EditWidget::GetCharAt(int localX, int localY)
{
    const std::string& shown = GetDisplayString();
    int result = 0;
    const int visibleWidth = Measure(shown, scrollStart, int(shown.size()));
    for (int i = std::max(scrollStart, 0); i < int(shown.size()); ++i) {
        const int lo = Measure(shown, scrollStart, i);
        const int hi = Measure(shown, scrollStart, i + 1);
        const int threshold = centred ? (width - visibleWidth - 8) / 2 + (lo + hi) / 2 + 1 : (lo + hi) / 2 + 5;
        if (localX >= threshold)
            result = i + 1;
    }
    return result;
}

// Scrolls by 10 characters or by 1 until the caret is in view. The room is the width less 8: in a
// box of 108 with 10-pixel characters and the caret at 12, single steps stop at scrollStart 3, a
// big jump at 10.
void EditWidget::FocusCursor(bool bigJump)
{
    const int step = bigJump ? 10 : 1;
    while (caretPos < scrollStart) {
        scrollStart = std::max(0, scrollStart - step);
        Invalidate();
    }
    if (!font || width < 9)
        return;
    const std::string& shown = GetDisplayString();
    const int limit = std::max(0, int(text.size()) - 1);
    // Stops at the last character even when that one alone is wider than the box.
    while (scrollStart < limit && Measure(shown, 0, caretPos) - Measure(shown, 0, scrollStart) >= width - 8) {
        scrollStart = std::min(limit, scrollStart + step);
        Invalidate();
    }
}

// Draw fills the box with colour 0; with alpha below 255 what lies behind shows through, and
// InvalidateFull is used.
void EditWidget::Invalidate()
{
    if (!colors.empty() && GetColor(0).alpha == 255)
        Widget::Invalidate();
    else
        InvalidateFull();
}

void EditWidget::Update()
{
    ++updateCount;
    if (!hasFocus)
        return;
    // With the default delay of 40 the caret toggles on each 41st update.
    if (++blinkCounter > blinkDelay) {
        Invalidate();
        blinkCounter = 0;
        caretVisible = !caretVisible;
    }
}

void EditWidget::Resize(float newX, float newY, int newWidth, int newHeight)
{
    Widget::Resize(newX, newY, newWidth, newHeight);
    FocusCursor(false);
}

void EditWidget::GotFocus()
{
    hasFocus = true;
    caretVisible = true;
    blinkCounter = 0;
    Invalidate();
}

void EditWidget::LostFocus()
{
    hasFocus = false;
    caretVisible = false;
    Invalidate();
}

void EditWidget::KeyChar(char ch)
{
    if (listener->AllowChar(id, ch))
        ProcessKey(0, ch);
}

void EditWidget::KeyDown(int key)
{
    // Letters arrive as characters.
    if ((key < 65 || key > 89) && listener->AllowKey(id, key))
        ProcessKey(key, 0);
    // ProcessKey inserts nothing for Tab; the base gets it whatever AllowKey answered.
    if (key == kKeyTab)
        Widget::KeyDown(key);
}

void EditWidget::MouseEnter()
{
    ChangeCursor();
}

void EditWidget::MouseLeave()
{
    ChangeCursor();
}

void EditWidget::MouseDownButton(int localX, int localY, int button, int clicks)
{
    selectionAnchor = -1;
    caretPos = GetCharAt(localX, localY);
    if (clicks > 1) {
        // MouseUpButton selects the word again, since a drag before the release may have changed
        // the selection.
        afterDoubleClick = true;
        HiliteWord();
    }
    Invalidate();
    FocusCursor(false);
    if (listener)
        listener->EditClicked();
}

void EditWidget::MouseDrag(int localX, int localY)
{
    if (selectionAnchor == -1)
        selectionAnchor = caretPos;
    caretPos = GetCharAt(localX, localY);
    Invalidate();
    FocusCursor(false);
}

void EditWidget::MouseUpButton(int localX, int localY, int button, int clicks)
{
    if (selectionAnchor == caretPos)
        selectionAnchor = -1;
    if (afterDoubleClick) {
        // HiliteWord starts from caretPos, so the release position has to be set first.
        selectionAnchor = -1;
        caretPos = GetCharAt(localX, localY);
        afterDoubleClick = false;
        HiliteWord();
    }
    Invalidate();
}

void EditWidget::Draw(Graphics& g)
{
    EnsureFont();
    const std::string shown = GetDisplayString();
    g.color = GetColor(0);
    g.FillRect(0, 0, width, height);
    if (!font)
        return;

    // The clip rectangles below include the translation; the drawing coordinates do not.
    const int tx = ToPixel(g.translateX);
    const int ty = ToPixel(g.translateY);
    const int fontHeight = font->GetHeight();
    const int ascent = font->GetAscent();
    const int visibleWidth = Measure(shown, scrollStart, int(shown.size()));
    const std::string visible = scrollStart < int(shown.size()) ? shown.substr(size_t(std::max(0, scrollStart)))
                                                                 : std::string();
    const int textX = centred ? (width - visibleWidth - 8) / 2 : 4;
    const int textY = (height - fontHeight) / 2 + ascent;

    // Pass 0 draws the text in the normal colour. Pass 1 draws the same text again, clipped to the
    // selected band, so a character can be split between two colours.
    for (int pass = 0; pass < 2; ++pass) {
        Graphics pg(g);
        pg.font = font;
        if (pass == 0) {
            pg.clipRect = Rect::Intersection(pg.clipRect, Rect(tx + 4, ty, width - 8, height));
            pg.color = GetColor(2);
        } else {
            const int origin = Measure(shown, 0, scrollStart);
            int c = Measure(shown, 0, caretPos) - origin;
            // Without a selection the caret is a 2-pixel band: at 30 it spans 30 to 32, and when
            // blinked off 32 to 32.
            int e = HasSelection() ? Measure(shown, 0, selectionAnchor) - origin : c + 2;
            if (!caretVisible)
                c += 2; // a caret alone gets no width while it blinks off
            c = std::clamp(c, 0, std::max(0, width - 8));
            e = std::clamp(e, 0, std::max(0, width - 8));
            const int bandX = centred ? (width - visibleWidth - 8) / 2 + std::min(c, e) : std::min(c, e) + 4;
            pg.clipRect = Rect::Intersection(
                pg.clipRect, Rect(bandX + tx, (height - fontHeight) / 2 + ty, std::abs(e - c), fontHeight));
            // Without focus the band is left unfilled and its text gets the normal colour, so
            // neither selection nor caret shows.
            if (hasFocus || drawSelectionAlways) {
                pg.color = GetColor(3);
                pg.FillRect(0, 0, width, height);
                pg.color = GetColor(4);
            } else {
                pg.color = GetColor(2);
            }
        }
        font->DrawText(pg, textX, textY, 0.0f, visible, pg.color, pg.clipRect);
    }

    g.color = GetColor(1);
    g.DrawRect(0, 0, width - 1, height - 1);
}

} // namespace Fw
