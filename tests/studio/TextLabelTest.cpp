#include "studio/hxTextLayout.h"

#include "graphics/Font.h"

#include <gtest/gtest.h>

namespace {

// Every character is ten pixels wide.
class FixedFont : public Fw::Font {
public:
    FixedFont() { height = 20; ascent = 16; }
    int MeasureText(const std::string& text) override { return 10 * int(text.size()); }
    Fw::Font* Clone() override { return new FixedFont(*this); }
};

std::vector<std::string> Wrap(const std::string& line, int width, int stopAfter = 1000)
{
    FixedFont font;
    std::vector<std::string> rows;
    hxText::WrapLine(&font, line, width, [&](const std::string& row, int) {
        rows.push_back(row);
        return int(rows.size()) < stopAfter;
    });
    return rows;
}

TEST(TextLayout, SectionsAndFontNames)
{
    EXPECT_EQ(hxText::LayoutSection("screen\\GameMenu\\layout.xml"), "gamemenu_layout");
    EXPECT_EQ(hxText::LayoutSection("data\\Screen\\Map"), "map_layout");
    EXPECT_EQ(hxText::LayoutSection(""), "");
    EXPECT_EQ(hxText::NormaliseFontName("data\\fonts\\arial12.txt"), "FONTS\\arial12.txt");
    EXPECT_EQ(hxText::NormaliseFontName("arial12.txt"), "arial12.txt");
}

TEST(TextLayout, TabsAndLineBreaks)
{
    EXPECT_EQ(hxText::ExpandTabs("A\\tB"), "A     B");
    std::vector<int> starts;
    std::vector<std::string> lines = hxText::SplitLines("One\\nTwo", &starts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "One ");
    EXPECT_EQ(lines[1], "Two");
    EXPECT_EQ(starts, (std::vector<int>{0, 5}));
    lines = hxText::SplitLines("End\\n", &starts);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "");
}

TEST(TextLayout, TeletypeBudget)
{
    EXPECT_EQ(hxText::RevealedBytes(10, 0), -5);
    EXPECT_EQ(hxText::RevealedBytes(10, 1), 10);
    EXPECT_EQ(hxText::RevealedBytes(10, 0.5f), 2);
}

TEST(TextLayout, WrapsAtSpacesHyphensOrForced)
{
    // A row exactly as wide as the label already breaks.
    EXPECT_EQ(Wrap("abcd efgh", 40), (std::vector<std::string>{"abc", "d", "efg", "h"}));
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

} // namespace
