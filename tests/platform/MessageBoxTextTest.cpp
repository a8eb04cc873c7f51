// The desktop box's text broken to the room the display gives it: every row within the width
// (in pixels and characters) and the height, every character but the spaces of the breaks
// kept in order, a path broken after a separator, a word without one between characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/window/MessageBoxText.h"

using namespace platform;

namespace {

// Returns at least one row. Empty rows are kept: "a\n\nb" gives "a", "", "b", and a text that ends
// in '\n' gets an empty last row, so a stray line end shows up in the row counts.
std::vector<std::string> Split(const std::string& s)
{
    std::vector<std::string> rows;
    size_t start = 0;
    for (;;) {
        const size_t end = s.find('\n', start);
        rows.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return rows;
        start = end + 1;
    }
}

// A font whose letters are 7 px wide, "W" and "M" 12 and "i" 3: a path of wide letters
// breaks sooner than its characters tell.
int Width(std::string_view row)
{
    int w = 0;
    // UTF-8 continuation bytes (10xxxxxx) add nothing, so a two-byte character is 7 px wide,
    // counted at its lead byte.
    for (char c : row)
        w += c == 'W' || c == 'M' ? 12 : c == 'i' ? 3 : (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 7;
    return w;
}

// The height is an exact multiple of the row height, so `rows` is the number of rows that fit.
MessageBoxRoom Room(int maxWidth, int rows = 30)
{
    MessageBoxRoom room;
    room.width = Width;
    room.maxWidth = maxWidth;
    room.rowHeight = 16;
    room.maxHeight = rows * 16;
    return room;
}

TEST(MessageBoxText, RowsFitTheRoomAndKeepEveryCharacterInOrder)
{
    // Meets both limits at 600 px: the 60 "W" take 720 px and must be broken inside the name,
    // while the 80 "i" take only 240 px but exceed 72 characters.
    const std::string path200 = "/home/" + std::string(60, 'W') + "/" + std::string(80, 'i') + "/Brenquist/" +
                                std::string(40, 'x') + "/no-data";
    // At 70 px ten ordinary letters fit. A word too long for one row starts on a new row even if
    // its first piece would fit behind the previous word: "in /aaaa/" is only 63 px, yet "in"
    // stands alone. "/aaaa/bbbb/" would be 77 px, so the break comes after "/aaaa/".
    const struct {
        const char* name;
        std::string text;
        int maxWidth;
        std::vector<std::string> rows; // empty: only the rules are checked
    } cases[] = {
        {"short words", "The data folder is missing.", 1000, {"The data folder is missing."}},
        {"words broken at spaces", "one two three four", 70, {"one two", "three four"}},
        {"a line break kept, an empty line too", "a\n\nb c", 1000, {"a", "", "b c"}},
        {"a path broken after its last separator that fits", "in /aaaa/bbbb/cccc.", 70, {"in", "/aaaa/", "bbbb/cccc."}},
        {"a word without a separator broken between characters", "x abcdefghijklmnop", 70,
         {"x", "abcdefghij", "klmnop"}},
        {"a two-byte character never split", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 14,
         {"\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9"}},
        {"a row narrower than one character holds one", "abc", 3, {"a", "b", "c"}},
        {"a 200-character path of wide letters", "Cannot find the data folder \"" + path200 + "\". Reinstall.", 600,
         {}},
        {"a path with no separator after its start", "/" + std::string(150, 'W'), 600, {}},
        {"more than 72 characters of narrow letters", std::string(100, 'i') + " " + std::string(100, 'i'), 10000, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = WrapForMessageBox(c.text, Room(c.maxWidth));
        const std::vector<std::string> rows = Split(out);
        if (!c.rows.empty()) {
            EXPECT_EQ(rows, c.rows) << out;
        }
        std::string kept, want;
        for (const std::string& row : rows) {
            // A single character wider than the room still needs a row, as "a" with 7 px in a room
            // of 3. The size is in bytes, so 2 also lets a two-byte character through.
            EXPECT_TRUE(Width(row) <= c.maxWidth || row.size() <= 2) << "\"" << row << "\" is " << Width(row) << " px";
            size_t chars = 0;
            for (char ch : row)
                chars += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            EXPECT_LE(chars, 72u) << row;
            kept += row;
        }
        // A break swallows its space while other spaces stay, so spaces and line ends are dropped
        // from both sides before comparing.
        for (char ch : c.text)
            if (ch != ' ' && ch != '\n')
                want += ch;
        for (char& ch : kept)
            if (ch == ' ')
                ch = '\0';
        kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
        EXPECT_EQ(kept, want) << out;
    }
}

TEST(MessageBoxText, APathBreaksAfterASeparatorRatherThanInsideAName)
{
    // The room holds 30 characters. The first name with its separators takes 22, so eight letters
    // of the next would still fit, but the row must end at the separator.
    const std::string path = "/" + std::string(20, 'a') + "/" + std::string(20, 'b') + "/" + std::string(20, 'c');
    const std::vector<std::string> rows = Split(WrapForMessageBox(path, Room(7 * 30)));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "/" + std::string(20, 'a') + "/");
    EXPECT_EQ(rows[1], std::string(20, 'b') + "/");
    EXPECT_EQ(rows[2], std::string(20, 'c'));
}

TEST(MessageBoxText, ATextTooTallForTheDisplayEndsInAnEllipsisOnItsLastRow)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "row" + std::to_string(i) + "\n";
    // Ten rows fit, so row10 to row39 are dropped. The ellipsis is appended to row9, where it
    // still fits: 5 characters, 35 px.
    const std::vector<std::string> rows = Split(WrapForMessageBox(text, Room(70, 10)));
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[8], "row8");
    EXPECT_EQ(rows[9], "row9\u2026");
}

TEST(MessageBoxText, TheEstimateLeavesAMarginOfTheDisplay)
{
    const MessageBoxRoom room = EstimatedMessageBoxRoom(1280, 1024);
    const std::string out = WrapForMessageBox("\"" + std::string(300, 'W') + "\"", room);
    // Measured with the estimate's own width function, not the test font; the limit is 1280 - 256
    // = 1024 px.
    for (const std::string& row : Split(out))
        EXPECT_LE(room.width(row), 1280 - 1280 / 5) << row;
    EXPECT_GT(room.maxHeight, 0);
}

} // namespace
