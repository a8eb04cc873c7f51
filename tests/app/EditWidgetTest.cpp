#include "StockWidgetKit.h"

#include "app/EditListener.h"
#include "app/EditWidget.h"

#include <gtest/gtest.h>

namespace {

using gvtest::FixedFont;

struct RecEditListener : Fw::EditListener {
    bool AllowChar(int, char ch) override { return ch != '#'; }
    bool AllowText(int, const std::string& text) override { return text.find("bad") == std::string::npos; }
    void EditTextEntered(int, const std::string& text) override { entered.push_back(text); }
    std::vector<std::string> entered;
};

constexpr int kShift = 16, kCtrl = 17, kLeft = 37, kRight = 39, kBack = 8, kDelete = 46, kReturn = 13;

struct EditFixture : ::testing::Test {
    gvtest::WidgetApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    RecEditListener listener;
    FixedFont font; // 10 pixels a character
    Fw::EditWidget edit{&listener};

    EditFixture()
    {
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
        edit.SetFont(&font, nullptr);
        edit.Resize(0, 0, 400, 30);
        mgr.AddChild(&edit);
    }
    ~EditFixture() override { mgr.RemoveAllWidgets(false, false); }

    void Type(const std::string& s)
    {
        for (char c : s)
            edit.KeyChar(c);
    }
    void Ctrl(char letter) // the control character a Ctrl+letter produces
    {
        mgr.keyDown[kCtrl] = true;
        edit.KeyChar(char(letter - 'a' + 1));
        mgr.keyDown[kCtrl] = false;
    }
    void Key(int key, bool shift = false, bool ctrl = false)
    {
        mgr.keyDown[kShift] = shift;
        mgr.keyDown[kCtrl] = ctrl;
        edit.KeyDown(key);
        mgr.keyDown[kShift] = mgr.keyDown[kCtrl] = false;
    }
    void Place(const std::string& text, int caret, int anchor = -1)
    {
        edit.text = text;
        edit.caretPos = caret;
        edit.selectionAnchor = anchor;
    }
};

TEST_F(EditFixture, TypingRunsShareOneUndoStepAndUndoAgainRedoes)
{
    Type("abc");
    EXPECT_EQ(edit.text, "abc");
    Ctrl('z');
    EXPECT_EQ(edit.text, "");
    Ctrl('z');
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(edit.caretPos, 3);
    Key(kBack);
    Key(kBack);
    EXPECT_EQ(edit.text, "a");
    Ctrl('z');
    EXPECT_EQ(edit.text, "abc") << "the backspaces were one step";
}

TEST_F(EditFixture, CutCopiesTheSelectionAndRemovesIt)
{
    Place("hello world", 3, 7);
    Ctrl('x');
    EXPECT_EQ(app.GetClipboardText(), "lo w");
    EXPECT_EQ(edit.text, "helorld");
    EXPECT_EQ(edit.caretPos, 3);
    EXPECT_EQ(edit.selectionAnchor, -1);

    Place("hello world", 0, 5);
    Ctrl('c');
    EXPECT_EQ(app.GetClipboardText(), "hello");
    EXPECT_EQ(edit.selectionAnchor, 5) << "copy keeps the selection";
}

TEST_F(EditFixture, PasswordBoxHandsOutMaskCharacters)
{
    edit.maskChar = '*';
    Place("secret", 0, 4);
    Ctrl('c');
    EXPECT_EQ(app.GetClipboardText(), "****");
}

TEST_F(EditFixture, CaretMovesAndSelection)
{
    struct Case {
        const char* what;
        int caret, anchor;
        int key;
        bool shift, ctrl;
        int caretAfter, anchorAfter;
    };
    const Case cases[] = {
        {"shift+left starts a selection", 5, -1, kLeft, true, false, 4, 5},
        {"left collapses to the selection start", 4, 5, kLeft, false, false, 4, -1},
        {"right collapses to the selection end", 4, 8, kRight, false, false, 8, -1},
        {"ctrl+right to the next word", 0, -1, kRight, false, true, 6, -1},
        {"ctrl+left to the word start", 6, -1, kLeft, false, true, 0, -1},
        {"ctrl+left from inside a word", 8, -1, kLeft, false, true, 6, -1},
        {"left at the start stays", 0, -1, kLeft, false, false, 0, -1},
        {"right at the end stays", 11, -1, kRight, false, false, 11, -1},
        {"home", 7, -1, 36, false, false, 0, -1},
        {"shift+end selects to the end", 3, -1, 35, true, false, 11, 3},
    };
    for (const Case& c : cases) {
        Place("hello world", c.caret, c.anchor);
        Key(c.key, c.shift, c.ctrl);
        EXPECT_EQ(edit.caretPos, c.caretAfter) << c.what;
        EXPECT_EQ(edit.selectionAnchor, c.anchorAfter) << c.what;
        EXPECT_EQ(edit.text, "hello world") << c.what;
    }
}

TEST_F(EditFixture, PasteKeepsToTheLimitsWithoutLosingTheTextThere)
{
    struct Case {
        const char* what;
        std::string text;
        int caret, anchor;
        int maxChars, maxPixels;
        std::string clipboard;
        std::string expected;
        int caretAfter;
    };
    const Case cases[] = {
        {"max chars cut the paste", "", 0, -1, 5, -1, "1234567", "12345", 5},
        {"text after the caret stays", "abc", 0, -1, 5, -1, "1234567", "12abc", 2},
        {"a selection is replaced first", "abcdef", 1, 5, 5, -1, "1234567", "a123f", 4},
        {"max pixels cut the paste", "ab", 1, -1, -1, 50, "1234567", "a123b", 4},
        {"only up to the line break", "", 0, -1, -1, -1, "one\r\ntwo", "one", 3},
        {"characters without width or refused are dropped", "", 0, -1, -1, -1, "a~b#c", "abc", 3},
        {"empty clipboard changes nothing", "abc", 1, -1, -1, -1, "", "abc", 1},
    };
    for (const Case& c : cases) {
        Place(c.text, c.caret, c.anchor);
        edit.maxChars = c.maxChars;
        edit.maxPixels = c.maxPixels;
        app.CopyToClipboard(c.clipboard);
        Ctrl('v');
        EXPECT_EQ(edit.text, c.expected) << c.what;
        EXPECT_EQ(edit.caretPos, c.caretAfter) << c.what;
    }
}

TEST_F(EditFixture, LimitsAndFiltersOnTyping)
{
    edit.maxChars = 4;
    Type("ab#cdef");
    EXPECT_EQ(edit.text, "abcd");
    edit.maxChars = -1;
    Place("ok", 2);
    Type("bad");
    EXPECT_EQ(edit.text, "okba") << "the text that the listener refuses is undone";
    EXPECT_EQ(edit.caretPos, 4);
}

TEST_F(EditFixture, SetTextSelectsAllAndTheNextCharacterReplacesIt)
{
    edit.SetText("hello", true);
    EXPECT_EQ(edit.caretPos, 5);
    EXPECT_EQ(edit.selectionAnchor, 0);
    Type("x");
    EXPECT_EQ(edit.text, "x");
    Key(kReturn);
    EXPECT_EQ(listener.entered, std::vector<std::string>{"x"});
}

TEST_F(EditFixture, DeleteAndBackspaceAtTheEnds)
{
    Place("abc", 0);
    Key(kBack);
    EXPECT_EQ(edit.text, "abc");
    Key(kDelete);
    EXPECT_EQ(edit.text, "bc");
    Place("bc", 2);
    Key(kDelete);
    EXPECT_EQ(edit.text, "bc");
    Key(kBack);
    EXPECT_EQ(edit.text, "b");
}

TEST_F(EditFixture, CaretBlinksOnlyWithFocus)
{
    std::vector<bool> seen;
    edit.Update();
    EXPECT_FALSE(edit.caretVisible) << "no focus, no blink";
    edit.GotFocus();
    for (int i = 0; i < 82; ++i) {
        seen.push_back(edit.caretVisible);
        edit.Update();
    }
    seen.push_back(edit.caretVisible);
    // shown for 41 updates (the focus and 40 more), hidden for 41, shown again
    for (int i = 0; i <= 40; ++i)
        EXPECT_TRUE(seen[size_t(i)]) << i;
    for (int i = 41; i <= 81; ++i)
        EXPECT_FALSE(seen[size_t(i)]) << i;
    EXPECT_TRUE(seen[82]);
}

TEST_F(EditFixture, TabMovesTheFocusWithoutInsertingATab)
{
    Fw::EditWidget next(&listener);
    next.Resize(0, 50, 100, 30);
    mgr.AddChild(&next);
    edit.tabNext = &next;
    mgr.SetFocus(&edit);
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focusWidget, &next);
    EXPECT_EQ(edit.text, "");
    mgr.RemoveChild(&next);
}

TEST_F(EditFixture, ClicksPlaceTheCaretAndADoubleClickSelectsTheWord)
{
    edit.centred = false;
    Place("hello world", 0);
    // left-aligned: position i + 1 from x >= 10 i + 5 + 5
    edit.MouseDownButton(24, 10, 1, 1);
    EXPECT_EQ(edit.caretPos, 2);
    edit.MouseDrag(75, 10);
    EXPECT_EQ(edit.selectionAnchor, 2);
    EXPECT_EQ(edit.caretPos, 7);
    edit.MouseUpButton(75, 10, 1, 1);
    edit.MouseDownButton(84, 10, 1, 2);
    edit.MouseUpButton(84, 10, 1, 2);
    EXPECT_EQ(edit.selectionAnchor, 6);
    EXPECT_EQ(edit.caretPos, 11);
}

TEST_F(EditFixture, DrawsTheCaretOrSelectionBandInTheSelectionColours)
{
    edit.centred = false;
    edit.GotFocus();
    struct Case {
        const char* what;
        int caret, anchor;
        bool caretVisible;
        Fw::Rect band;
    };
    // text y band: (30 - 20) / 2 = 5, font height 20
    const Case cases[] = {
        {"caret alone is two pixels", 1, -1, true, Fw::Rect(14, 5, 2, 20)},
        {"blinked-off caret has no width", 1, -1, false, Fw::Rect(16, 5, 0, 20)},
        {"selection spans its characters", 2, 0, true, Fw::Rect(4, 5, 20, 20)},
    };
    for (const Case& c : cases) {
        Place("abc", c.caret, c.anchor);
        edit.caretVisible = c.caretVisible;
        gvtest::RecImage target(400, 30);
        Fw::Graphics g(&target);
        font.drawn->clear();
        edit.Draw(g);
        ASSERT_EQ(font.drawn->size(), 2u) << c.what;
        const auto& pass1 = (*font.drawn)[1];
        EXPECT_EQ(pass1.clip.x, c.band.x) << c.what;
        EXPECT_EQ(pass1.clip.width, c.band.width) << c.what;
        EXPECT_EQ(pass1.clip.y, c.band.y) << c.what;
        EXPECT_EQ(pass1.color, Fw::Color(255, 255, 255)) << c.what;
        EXPECT_EQ((*font.drawn)[0].x, 4);
        EXPECT_EQ((*font.drawn)[0].y, 5 + 16);
    }
}

} // namespace
