/*
 * Checks the text layout functions on their own first, then the label widget that shows texts. The
 * first half feeds strings to hxText with a font of fixed width, so each expected row can be
 * worked out by counting characters. The second half creates labels through the widget fixture,
 * sets properties by name, draws them and compares the recorded draw calls. Some widget tests also
 * change the global text table, the miss and overflow lists or a manager hook, and these have to
 * be put back before the test ends.
 */
#include "studio/hxTextLayout.h"

#include "graphics/Font.h"

#include <gtest/gtest.h>

namespace {

// Every character is ten pixels wide.
class FixedFont : public Fw::Font {
public:
    FixedFont() { height = 20; ascent = 16; }
    // Counts bytes, not characters, so a two-byte UTF-8 character measures 20 pixels.
    int MeasureText(const std::string& text) override { return 10 * int(text.size()); }
    Fw::Font* Clone() override { return new FixedFont(*this); }
};

std::vector<std::string> Wrap(const std::string& line, int width, int stopAfter = 1000)
{
    FixedFont font;
    std::vector<std::string> rows;
    // The callback's result tells WrapLine whether to go on: with stopAfter 1 the first row makes
    // 1 < 1 false and wrapping ends there. The default of 1000 is beyond what the short lines here
    // can reach.
    hxText::WrapLine(&font, line, width, [&](const std::string& row, int) {
        rows.push_back(row);
        return int(rows.size()) < stopAfter;
    });
    return rows;
}

TEST(TextLayout, SectionsAndFontNames)
{
    // The section is the folder after "screen\", in lower case, with "_layout" added; the case of
    // "screen" itself does not matter.
    EXPECT_EQ(hxText::LayoutSection("screen\\GameMenu\\layout.xml"), "gamemenu_layout");
    EXPECT_EQ(hxText::LayoutSection("data\\Screen\\Map"), "map_layout");
    EXPECT_EQ(hxText::LayoutSection(""), "");
    EXPECT_EQ(hxText::NormaliseFontName("data\\fonts\\arial12.txt"), "FONTS\\arial12.txt");
    EXPECT_EQ(hxText::NormaliseFontName("arial12.txt"), "arial12.txt");
}

TEST(TextLayout, TabsAndLineBreaks)
{
    // The doubled backslash puts a backslash and a letter into the text, not a control character.
    // A tab written this way becomes five spaces.
    EXPECT_EQ(hxText::ExpandTabs("A\\tB"), "A     B");
    std::vector<int> starts;
    std::vector<std::string> lines = hxText::SplitLines("One\\nTwo", &starts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "One ");
    EXPECT_EQ(lines[1], "Two");
    // Starts are offsets into the unsplit text: "One" takes 0 to 2 and the two-character break 3
    // and 4, so "Two" starts at 5. The space that ends the first row is not in the source text.
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    lines = hxText::SplitLines("End\\n", &starts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "");
}

TEST(TextLayout, TeletypeBudget)
{
    // The budget runs from -5 to the text's length: (10 + 5) x t - 5. At 0.5 that is 2.5, cut to
    // 2. The five extra steps leave room for the fade, which trails the solid text.
    EXPECT_EQ(hxText::RevealedBytes(10, 0), -5);
    EXPECT_EQ(hxText::RevealedBytes(10, 1), 10);
    EXPECT_EQ(hxText::RevealedBytes(10, 0.5f), 2);
}

TEST(TextLayout, WrapsAtSpacesHyphensOrForced)
{
    // A row exactly as wide as the label already breaks.
    EXPECT_EQ(Wrap("abcd efgh", 40), (std::vector<std::string>{"abc", "d", "efg", "h"}));
    // "ab cd" is exactly 50 wide, so it breaks, and the space at the break is dropped. A hyphen
    // stays on its row: "long-w" reaches 60, which leaves "long-" and "word".
    EXPECT_EQ(Wrap("ab cd", 50), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(Wrap("long-word", 60), (std::vector<std::string>{"long-", "word"}));
    EXPECT_EQ(Wrap("abc", 100), (std::vector<std::string>{"abc"}));
    // A character wider than the label is neither lost nor doubled.
    std::string joined;
    for (const std::string& r : Wrap("abc", 5))
        joined += r;
    EXPECT_EQ(joined, "abc");
    EXPECT_EQ(Wrap("ab cd ef gh", 40, 1).size(), 1u);
}

// A text does not fit its box when a row is wider than the box or its rows are higher than
// the box (half a pixel given), wrapped as the label wraps it or one row a line.
TEST(TextLayout, OverflowNamesTheWideRowOrTheRowsTheBoxCannotShow)
{
    FixedFont font;
    struct Case {
        const char* text;
        int width, height;
        bool wrapping;
        const char* why;
    };
    // At ten pixels a character "ab cd" is 50 wide, so in a box of 40 it wraps to two rows, 40
    // pixels high. The last two cases differ by one pixel of height: 40 fits in 40, but is more
    // than 39 plus the half pixel allowed.
    for (const Case& c : {
             Case{"abc", 40, 20, true, ""},
             Case{"ab cd", 40, 20, true, "2 rows of 20 px, the box is 20 px high"},
             Case{"ab cd", 40, 40, true, ""},
             Case{"abcdef", 40, 40, false, "the row \"abcdef\" is 60 px wide, the box 40"},
             Case{"ab\\ncd", 40, 40, false, ""},
             Case{"ab\\ncd", 40, 39, false, "2 rows of 20 px, the box is 39 px high"},
         })
        EXPECT_EQ(hxText::Overflow(&font, c.text, c.width, c.height, 20.0f, c.wrapping), c.why) << c.text;
}

TEST(TextLayout, WideRowsKeepTheBreakCharacter)
{
    FixedFont font;
    std::vector<std::string> rows;
    std::vector<int> breaks;
    hxText::WrapLineWide(&font, "ab cd", 40, [&](const std::string& row, int at) {
        rows.push_back(row);
        breaks.push_back(at);
        return true;
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"ab ", "cd"}));
    // The break is the index of the space at 2, counted in the line; the last row ends without a
    // break and reports -1.
    EXPECT_EQ(breaks, (std::vector<int>{2, -1}));
    // Positions count 16-bit characters: two-byte characters count once.
    rows.clear();
    breaks.clear();
    hxText::WrapLineWide(&font, "\xc3\xa4\xc3\xa4 x", 30, [&](const std::string& row, int at) {
        rows.push_back(row);
        breaks.push_back(at);
        return true;
    });
    // Both vectors grow together, so this also guards the rows[0] below. One character measures 20
    // and two 40, more than the 30 given, so the first row must hold one whole character and not a
    // lone byte of it.
    ASSERT_FALSE(breaks.empty());
    EXPECT_EQ(rows[0], "\xc3\xa4");
}

} // namespace

// ---- the widget ----------------------------------------------------------------------

#include "localisation/LocTable.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"
#include "studio/hxTextLabel.h"
#include "tests/studio/WidgetTestKit.h"
#include "tests/support/TestSupport.h"

#include <tuple>

namespace {

using widgettest::DrawCall;

// The global text table holding one text, "Play", with a German translation in the common
// section and another under the main menu's layouts; put back as it was at the end.
class PlayInTwoSections {
public:
    // The copies are taken before the body clears the table; the destructor restores from them.
    PlayInTwoSections() : m_saved(gLocTable.entries), m_language(gLocTable.language)
    {
        gLocTable.entries.clear();
        for (const auto& [section, german] : {std::pair{"", "Spelen"}, std::pair{"mainmenu_layout", "Spielen"}}) {
            TLocEntry e;
            e[kLocColKey] = e[kLocColEnglish] = "Play";
            // Language 2 shows the column two after English. The column between them stays empty,
            // and the test of missing texts relies on that.
            e[kLocColEnglish + 2] = german;
            e[kLocColSection] = section;
            gLocTable.entries.push_back(e);
        }
        gLocTable.Touch();
        gLocTable.language = 2;
    }
    ~PlayInTwoSections()
    {
        gLocTable.entries = m_saved;
        gLocTable.language = m_language;
        gLocTable.Touch();
    }

private:
    std::vector<TLocEntry> m_saved;
    uint8_t m_language;
};

class TextLabel : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Registers the fixture's font under the name Label sets. The expected positions below
        // count on ten pixels a character and rows of 20.
        res.fonts["arial"] = &font;
    }
    hxTextLabel* Label(const char* layout = "")
    {
        // Labels made here share the name "label", so a test that needs a second one deletes the
        // first.
        hxTextLabel* l = Make<hxTextLabel>("TextLabel", "label", layout);
        l->SetPropertyTextByName("FontName", "arial", 0);
        return l;
    }
    std::vector<DrawCall> Texts() const { return dest.Of("text"); }
    static std::string Text(hxWidget* w, const char* property)
    {
        std::string out;
        w->GetPropertyTextByName(property, out);
        return out;
    }
};

TEST_F(TextLabel, DefaultsReadBack)
{
    hxTextLabel* l = Make<hxTextLabel>("TextLabel", "label");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetPropertyCount(), hxTextLabel::kPropertyCount);
    const std::pair<const char*, const char*> cases[] = {
        {"Top", "0.000000"},        {"Width", "100"},         {"zOrder", "1"},
        {"Color", "0xffffffff"},    {"FontScale", "1.00000"}, {"Justification", "-1"},
        {"MouseOverColor", "0x00ffffff"}, {"VJustification", "-1"}, {"Teletype", "1.00000"},
        {"AnimScale", "1.000000"},  {"Text", ""},             {"Visible", "1"},
    };
    // Number formats belong to the property: Top reads back with six decimals, FontScale with
    // five, and colours as eight hex digits.
    for (const auto& [name, text] : cases)
        EXPECT_EQ(Text(l, name), text) << name;
    l->SetPropertyTextByName("OffsetLeft", "3.9", 0);
    // Offsets given as text lose their fraction: 3.9 becomes 3, not 4.
    EXPECT_FLOAT_EQ(l->offsetX, 3.0f);
    l->SetPropertyTextByName("Justification", "0x1", 0);
    EXPECT_EQ(l->justification, 1);
    l->SetPropertyTextByName("FontName", "data\\fonts\\arial12.txt", 0);
    EXPECT_EQ(l->fontName, "FONTS\\arial12.txt");
}

TEST_F(TextLabel, LayoutTextsAreLookedUpInTheTextTableUnderTheScreenSection)
{
    PlayInTwoSections table;
    // The section comes from the folder after "screen\"; another folder finds the common row.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"screen\\MainMenu\\layout.xml", "mainmenu_layout", "Spielen"},
        {"Screen\\mainmenu\\sub\\layout.xml", "mainmenu_layout", "Spielen"},
        {"screen\\GameMenu\\layout.xml", "gamemenu_layout", "Spelen"},
        {"", "", "Spelen"},
    };
    for (const auto& [layout, section, shown] : cases) {
        hxTextLabel* l = Label(layout);
        EXPECT_EQ(l->layoutSection, section) << layout;
        // Flag 0 marks a text from a layout, which is looked up in the table under the label's
        // section.
        l->SetPropertyTextByName("Text", "Play", 0);
        EXPECT_EQ(l->text, shown) << layout;
        // Game code's final text is stored as it is.
        l->SetPropertyTextByName("Text", "Play", 1);
        EXPECT_EQ(l->text, "Play") << layout;
        hxManager::Get()->DeleteWidget("label");
    }
}

TEST_F(TextLabel, LayoutTextsTheTableCannotShowAreListedAsCodeLookupsAre)
{
    PlayInTwoSections table;
    // Overrides the language 2 set by the table object, whose destructor still restores the one
    // from before the test.
    gLocTable.language = 1; // the Russian column is empty
    gvtest::TempDir dir;
    const std::string misses = (dir.Path() / "misses.txt").string();
    LocListMissesIn(misses);
    std::vector<std::pair<std::string, std::string>> heard;
    // The probe holds a reference to the local heard, so it must be removed before this test
    // returns.
    hxManager::Get()->labelTextProbe = [&heard](const std::string& text, const std::string& section) {
        heard.emplace_back(text, section);
    };
    hxTextLabel* l = Label("screen\\Login\\layout.xml");
    l->SetPropertyTextByName("Text", "Welcome! Enter your name", 0);
    // "Play" has a row but no text in this language, so it is listed just like the welcome text,
    // which has no row. The text set with flag 1 skips the lookup and must appear in neither
    // record.
    l->SetPropertyTextByName("Text", "Play", 0);
    l->SetPropertyTextByName("Text", "Set by code", 1);
    LocListMissesIn("");
    hxManager::Get()->labelTextProbe = nullptr;
    EXPECT_EQ(gvtest::ReadFile(misses), "login_layout\tWelcome! Enter your name\nlogin_layout\tPlay\n");
    const std::vector<std::pair<std::string, std::string>> asked = {{"Welcome! Enter your name", "login_layout"},
                                                                     {"Play", "login_layout"}};
    EXPECT_EQ(heard, asked);
}

// The translator's check lists a text the label draws too big for its box, once, with its
// layout and widget, also over a restart in the process; a text that fits is not listed.
TEST_F(TextLabel, TextsDrawnTooBigForTheBoxAreListedWithTheirLayoutAndWidget)
{
    gvtest::TempDir dir;
    const std::string overflows = (dir.Path() / "overflows.txt").string();
    LocListOverflowsIn(overflows);
    hxTextLabel* l = Label("screen\\GameMenu\\layout.xml");
    l->SetPropertyTextByName("Width", "60", 0);
    l->SetPropertyTextByName("Height", "24", 0);
    l->SetPropertyTextByName("Wrapping", "1", 0);
    // In a box of 60 by 24 only one row fits. "Menu" (40) and "Guide" (50) stay on one row. "Menu
    // of two" takes three, since "Menu of" is 70 wide and "of two" exactly 60, which already
    // breaks. Drawing it twice shows that a repeat adds no second line.
    for (const char* text : {"Menu", "Menu of two", "Menu of two", "Guide"}) {
        l->SetPropertyTextByName("Text", text, 1);
        Draw(l);
    }
    LocListOverflowsIn(overflows); // the next start in the process lists into the same file
    l->SetPropertyTextByName("Text", "Menu of two", 1);
    Draw(l);
    LocListOverflowsIn("");
    // The layout path is written with forward slashes, although the label was given backslashes.
    EXPECT_EQ(gvtest::ReadFile(overflows),
              "screen/GameMenu/layout.xml\tlabel\tMenu of two\t3 rows of 20 px, the box is 24 px high\n");
}

TEST_F(TextLabel, TabsAndLineBreaksWhenDrawn)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Text", "A\\tB", 0);
    Draw(l);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "A     B");

    // Recorded calls pile up over draws; without clearing them, the count below would include the
    // first text.
    dest.calls.clear();
    l->SetPropertyTextByName("Text", "One\\nTwo", 0);
    Draw(l);
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[0].text, "One ");
    EXPECT_EQ(Texts()[1].text, "Two");
    EXPECT_EQ(Texts()[1].dest.y - Texts()[0].dest.y, 20);
}

TEST_F(TextLabel, TeletypeFadesTheNextFourCharacters)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Text", "abcdefghij", 0);
    l->SetPropertyTextByName("Color", "0xff102030", 0);
    l->SetPropertyTextByName("Teletype", "0", 0);
    // At 0 the budget is -5, so even the four fading characters after it fall before the start of
    // the text and nothing is drawn.
    Draw(l);
    EXPECT_TRUE(Texts().empty());

    l->SetPropertyTextByName("Teletype", "0.5", 0); // (10 + 5) x 0.5 - 5 = 2 bytes shown
    Draw(l);
    const std::vector<DrawCall> t = Texts();
    // One call for the solid "ab" and one for each fading character, as each has its own alpha.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].text, "ab");
    EXPECT_EQ(t[0].color.alpha, 255);
    // Alpha falls in fifths of 255: 4/5 is 204, then 153, 102 and 51.
    const int alphas[4] = {204, 153, 102, 51};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(t[size_t(k + 1)].text, std::string(1, char('c' + k)));
        EXPECT_EQ(t[size_t(k + 1)].color.alpha, alphas[k]);
        EXPECT_EQ(t[size_t(k + 1)].dest.x, 20 + 10 * k);
    }
}

TEST_F(TextLabel, WrappingBreaksAfterAHyphen)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Wrapping", "1", 0);
    l->SetPropertyTextByName("Width", "80", 0);
    l->SetPropertyTextByName("Text", "very long-winded", 0);
    Draw(l);
    std::vector<std::string> rows;
    for (const DrawCall& c : Texts())
        rows.push_back(c.text);
    // "very lon" reaches 80, so the row breaks at the space; "long-win" reaches 80 too and breaks
    // after the hyphen.
    EXPECT_EQ(rows, (std::vector<std::string>{"very", "long-", "winded"}));
}

TEST_F(TextLabel, FitBoxShrinksToTheWidth)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Height", "40", 0);
    l->SetPropertyTextByName("Text", "twentychars_xxxxxxxx", 0); // 200 pixels in 100
    l->SetPropertyTextByName("FitBox", "1", 0);
    EXPECT_FLOAT_EQ(l->fontScale, 0.5f);
    EXPECT_EQ(l->fitOffsetY, 10);
    l->SetPropertyTextByName("Text", "short", 1);
    // "short" needs 50 of the 100 pixels, so the scale must return to 1 and not stay at the 0.5 of
    // the text before.
    EXPECT_FLOAT_EQ(l->fontScale, 1.0f);
    EXPECT_EQ(l->fitOffsetY, 0);
    // An empty text changes nothing.
    l->fontScale = 0.7f;
    l->SetPropertyTextByName("Text", "", 1);
    EXPECT_FLOAT_EQ(l->fontScale, 0.7f);
}

TEST_F(TextLabel, StrikeOutCoversTheTextOrItsFirstCharacters)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Text", "abcdefgh", 0);
    l->SetPropertyTextByName("StrikeOut", "1", 0);
    Draw(l);
    ASSERT_EQ(dest.Of("fill").size(), 1u);
    // Without a strikeOutLength the line spans the eight characters, 80 pixels; a length of 5
    // makes it 50.
    EXPECT_EQ(dest.Of("fill")[0].dest.width, 80);
    dest.calls.clear();
    l->strikeOutLength = 5;
    l->SetPropertyTextByName("Justification", "0", 0);
    Draw(l);
    ASSERT_EQ(dest.Of("fill").size(), 1u);
    EXPECT_EQ(dest.Of("fill")[0].dest.width, 50);
    // The line is centred by its own width: (100 - 50) / 2 = 25.
    EXPECT_EQ(dest.Of("fill")[0].dest.x, int(l->x) + 25);
}

TEST_F(TextLabel, MouseOverColourAndClicks)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Text", "x", 0);
    l->MouseEnter();
    Draw(l);
    ASSERT_EQ(Texts().size(), 1u);
    // MouseOverColor defaults to 0x00ffffff, which stands for no hover colour, so the label keeps
    // its own white.
    EXPECT_EQ(Texts()[0].color, Fw::Color::White); // the default means none
    dest.calls.clear();
    l->SetPropertyTextByName("MouseOverColor", "0x00ff0000", 0); // a real, transparent colour
    // The pointer is still over the label from MouseEnter, so the new hover colour applies at
    // once.
    Draw(l);
    for (const DrawCall& c : Texts())
        EXPECT_EQ(c.color.alpha, 0);

    struct Rec {
        int n = 0;
        void On(hxCallbackArgs*) { ++n; }
    } rec;
    ThxFunctor<Rec> f(&rec, &Rec::On);
    hxRegisterCallback::RegisterCallback("labelClick", &f);
    l->SetPropertyTextByName("OnClickCallback", "labelClick", 0);
    EXPECT_TRUE(l->HasClickAction());
    l->MouseDownButton(1, 1, 1, 1);
    // Only the third argument differs between the two presses: 1 leaves the callback alone, 0 runs
    // it.
    EXPECT_EQ(rec.n, 0);
    l->MouseDownButton(1, 1, 0, 1);
    EXPECT_EQ(rec.n, 1);
    // The callback was registered by the address of a local, so it must be removed before f and
    // rec go out of scope. An ASSERT between the two calls could return early and skip this.
    hxRegisterCallback::UnregisterCallback("labelClick");
}

TEST_F(TextLabel, BorderShadowAndVerticalCentring)
{
    hxTextLabel* l = Label();
    l->SetPropertyTextByName("Text", "ab", 0);
    l->SetPropertyTextByName("Border", "1", 0);
    l->SetPropertyTextByName("Color", "0x80ffffff", 0);
    Draw(l);
    std::vector<DrawCall> t = Texts();
    ASSERT_EQ(t.size(), 2u);
    // The shadow is drawn first so that the text covers it, one pixel right and down. It takes its
    // alpha from the label's colour: 0x80 is 128.
    EXPECT_EQ(t[0].color, Fw::Color(0, 0, 0, 128)); // the shadow first, in black
    EXPECT_EQ(t[0].dest.x, t[1].dest.x + 1);
    EXPECT_EQ(t[0].dest.y, t[1].dest.y + 1);
    EXPECT_EQ(t[1].color.alpha, 128);
    const int topBaseline = t[1].dest.y;

    dest.calls.clear();
    l->SetPropertyTextByName("Border", "0", 0);
    l->SetPropertyTextByName("VJustification", "0", 0); // (100 - 20) / 2 lower
    Draw(l);
    t = Texts();
    ASSERT_EQ(t.size(), 1u);
    // Comparing with the top-aligned draw keeps the font's ascent out of the expected number.
    EXPECT_EQ(t[0].dest.y - topBaseline, 40);
}

} // namespace
