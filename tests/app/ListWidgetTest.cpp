/*
 * Exercises a list widget on recorded fonts and images: mapping pointer rows to lines, selecting,
 * sizing the page, inserting, sorting, removing and drawing. The fixture puts a 200 x 100 list
 * with six lines of 20 pixels into a widget manager. Some tests call the list directly, while the
 * click test goes through the manager so that hit testing and button routing take part. Scroll
 * position, hover line and selection are the shared state that the expectations follow.
 */
#include "StockWidgetKit.h"

#include "app/ListWidget.h"

#include <gtest/gtest.h>

namespace {

using gvtest::FixedFont;
using gvtest::RecImage;
using Lines = std::vector<std::string>;

struct ListFixture : ::testing::Test {
    gvtest::WidgetApp app;
    Fw::WidgetManager& mgr = *app.widgetManager;
    FixedFont font; // line height 20
    Fw::ListWidget list;

    ListFixture()
    {
        mgr.Resize(Fw::Rect(0, 0, 640, 480), Fw::Rect(0, 0, 640, 480));
        list.font = &font;
        list.Resize(0, 0, 200, 100);
        for (const char* line : {"zero", "one", "two", "three", "four", "five"})
            list.AddLine(line, false);
        mgr.AddChild(&list);
    }
    // The list is a member, so the manager has to let go of it here, while it still exists.
    // Members are destroyed only after this body has run, the list before the font and the
    // application.
    ~ListFixture() override { mgr.RemoveAllWidgets(false, false); }
};

TEST_F(ListFixture, PointerRowMapsToTheHoverLine)
{
    const struct {
        int y;
        double scroll;
        int line;
    } cases[] = {
        {2, 0, 0},    // (2 - 4) / 20 truncates toward zero
        {23, 0, 0},   {24, 0, 1}, {99, 0, 4},
        {24, 1.5, 2}, // scrolled half a line: (20 / 20 + 1.5)
        {-30, 0, -1}, // above the list
        {24, 5.0, -1}, // past the last line
    };
    for (const auto& c : cases) {
        list.scrollPosition = c.scroll;
        list.MouseMove(10, c.y);
        EXPECT_EQ(list.hoverLine, c.line) << "y " << c.y << " scroll " << c.scroll;
    }
}

TEST_F(ListFixture, MovingWithinTheSameLineChangesNothing)
{
    list.MouseMove(10, 30);
    const int changes = app.cursorChanges;
    list.dirty = false;
    list.MouseMove(50, 40);
    EXPECT_EQ(app.cursorChanges, changes);
    EXPECT_FALSE(list.dirty);
    list.MouseMove(50, 44);
    EXPECT_EQ(app.cursorChanges, changes + 1);
    EXPECT_EQ(list.hoverLine, 2);
}

TEST_F(ListFixture, ClickSelectsTheLineUnderThePointerAndBelowTheLastChangesNothing)
{
    // At 300 pixels high the list has empty space below its six lines, which end at y 124. The
    // second click at y 250 therefore still lands inside the widget, but on no line.
    list.Resize(0, 0, 200, 300);
    mgr.MouseMove(10, 50);
    mgr.MouseDown(10, 50, 1);
    mgr.MouseUp(10, 50, 1);
    EXPECT_EQ(list.selectedLine, 2);
    mgr.MouseMove(10, 250);
    mgr.MouseDown(10, 250, 1);
    mgr.MouseUp(10, 250, 1);
    EXPECT_EQ(list.selectedLine, 2);
}

TEST(ListWidget, PageSizeFromTheHeight)
{
    FixedFont font;
    Fw::ListWidget list;
    list.font = &font;
    // The page is (height - 8) / line height with a floor of one line: 100 gives 92 / 20 = 4.6,
    // while 10 would give 0.1 and is raised to 1.
    for (const auto& [height, page] : {std::pair{100, 4.6}, {29, 1.05}, {28, 1.0}, {10, 1.0}}) {
        list.Resize(0, 0, 100, height);
        EXPECT_DOUBLE_EQ(list.pageSize, page) << height;
    }
    // An explicit item height replaces the font's 20 pixels: (98 - 8) / 30 = 3.
    list.itemHeight = 30;
    list.Resize(0, 0, 100, 98);
    EXPECT_DOUBLE_EQ(list.pageSize, 3.0);
}

TEST(ListWidget, SortedInsertIsByteWise)
{
    Fw::ListWidget list;
    list.AddLine("a", false);
    list.AddLine("c", false);
    EXPECT_EQ(list.AddLine("b", true), 1);
    EXPECT_EQ(list.lines, (Lines{"a", "b", "c"}));
    Fw::ListWidget capital;
    capital.AddLine("a", false);
    capital.AddLine("c", false);
    // Capital B is byte 0x42 and lies before a, 0x61, so it goes in at index 0.
    EXPECT_EQ(capital.AddLine("B", true), 0);
    EXPECT_EQ(capital.lines, (Lines{"B", "a", "c"}));
}

TEST(ListWidget, SortByPaddedKeysIsStableAndCarriesColours)
{
    Fw::ListWidget list;
    list.sortKeyLength = 5;
    for (const char* line : {"42", "7", "100", "07", "9"})
        list.AddLine(line, false);
    // Colours the line "100", which ascending order moves from index 2 to index 4.
    list.SetLineColor(2, Fw::Color(1, 2, 3));
    list.Sort(true);
    // 7 and 07 both pad to 00007: they keep their order.
    EXPECT_EQ(list.lines, (Lines{"7", "07", "9", "42", "100"}));
    EXPECT_EQ(list.lineColors[4], Fw::Color(1, 2, 3));
    // Descending order keeps equal keys in their existing order too: 7 stays ahead of 07 instead
    // of the whole list being reversed.
    list.Sort(false);
    EXPECT_EQ(list.lines, (Lines{"100", "42", "9", "7", "07"}));

    Fw::ListWidget plain;
    for (const char* line : {"ab", "a", "B", "\xE9t\xE9"})
        plain.AddLine(line, false);
    plain.Sort(true);
    EXPECT_EQ(plain.lines, (Lines{"B", "a", "ab", "\xE9t\xE9"})) << "prefix first, high bytes last";
}

TEST_F(ListFixture, RemovingLinesKeepsHoverAndSelectionOnTheirLines)
{
    const struct {
        int selected, hover, removed;
        int selectedAfter, hoverAfter;
    } cases[] = {
        {3, 1, 0, 2, 0},   // lines above move both up
        {3, 1, 3, -1, 1},  // the selected line itself goes
        {3, 1, 1, 2, -1},  // the hover line itself goes
        {3, 1, 5, 3, 1},   // lines below change nothing
        {3, 1, 6, 3, 1},   // not a line: nothing happens
        {3, 1, -1, 3, 1},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh list, as the removal before it has shifted the indices.
        list.RemoveAll();
        for (const char* line : {"zero", "one", "two", "three", "four", "five"})
            list.AddLine(line, false);
        list.SetSelect(c.selected);
        list.hoverLine = c.hover;
        list.RemoveLine(c.removed);
        EXPECT_EQ(list.selectedLine, c.selectedAfter) << "removed " << c.removed;
        EXPECT_EQ(list.hoverLine, c.hoverAfter) << "removed " << c.removed;
        EXPECT_EQ(list.GetLineCount(), (c.removed >= 0 && c.removed < 6) ? 5 : 6);
        EXPECT_EQ(list.lineColors.size(), list.lines.size());
    }
}

TEST_F(ListFixture, BadIndicesAreRefused)
{
    list.SetLine(-1, "x");
    list.SetLine(6, "x");
    EXPECT_EQ(list.GetStringAt(6), "");
    EXPECT_EQ(list.GetStringAt(-3), "");
    list.SetLineColor(9, Fw::Color(9, 9, 9));
    list.SetLineColorByText("missing", Fw::Color(9, 9, 9));
    // Proves that neither SetLine call above stored its text.
    EXPECT_EQ(list.GetLineIdx("x"), -1);
    for (const Fw::Color& c : list.lineColors)
        EXPECT_EQ(c, Fw::Color(0, 0, 0));
    // The widest line, "three", measures 50 pixels. The height is six rows of 20 plus 8, whatever
    // the widget's present size.
    EXPECT_EQ(list.GetOptimalWidth(), 50 + 16);
    EXPECT_EQ(list.GetOptimalHeight(), 6 * 20 + 8);
}

TEST_F(ListFixture, DrawsThePageWithHoverAndSelectionColours)
{
    list.scrollPosition = 1;
    list.SetSelect(2);
    list.hoverLine = 3;
    RecImage target(300, 200);
    Fw::Graphics g(&target);
    font.drawn->clear();
    list.Draw(g);
    // page 4.6: lines 1 to 1 + 4 + 1 = 6, cut to the last line 5
    ASSERT_EQ(font.drawn->size(), 5u);
    const auto& d = *font.drawn;
    EXPECT_EQ(d[0].text, "one");
    EXPECT_EQ(d[0].y, 16);
    EXPECT_EQ(d[0].x, 4);
    EXPECT_EQ(d[1].color, Fw::Color(255, 255, 255)) << "selected";
    EXPECT_EQ(d[2].color, Fw::Color(0, 192, 0)) << "hover";
    EXPECT_EQ(d[3].color, Fw::Color(0, 0, 0));
    EXPECT_EQ(d[0].clip, Fw::Rect(4, 4, 192, 92));
    const auto fills = target.Of("fill");
    ASSERT_EQ(fills.size(), 2u);
    // The band spans the full widget width, unlike the text, which is clipped 4 pixels in from
    // each edge.
    EXPECT_EQ(fills[1].rect, Fw::Rect(0, 20, 200, 20)) << "band of the selected line";
    EXPECT_EQ(fills[1].color, Fw::Color(0, 0, 128));
    EXPECT_EQ(target.Of("rect").size(), 1u);
}

} // namespace
