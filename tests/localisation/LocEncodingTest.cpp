/*
 * Checks the conversions between code page bytes, UTF-16 and UTF-8, and the save game texts built
 * on them. The plain conversions take the page as an argument, where 0 behaves as 1252 and 1 as
 * 1251. The save game functions go by global state instead, so the ANSI code page and the table's
 * language are set before each group of calls.
 */
#include "LocFixture.h"

#include "platform/CodePage.h"

class LocEncodingTest : public LocFixture {};

TEST_F(LocEncodingTest, CodePages)
{
    EXPECT_EQ(CodePageToWide("\xC0", 1), std::u16string(1, u'\u0410'));
    EXPECT_EQ(CodePageToWide("\xC0", 0), std::u16string(1, u'\u00C0'));
    EXPECT_EQ(CodePageToWide("\x80\x85\x92", 0), u"\u20AC\u2026\u2019");
    // Every byte maps to one character.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(CodePageToWide(all, 0).size(), 255u);
    EXPECT_EQ(CodePageToWide(all, 1).size(), 255u);
    // The round trip also covers bytes the pages leave undefined, such as 0x81 in 1252, which must
    // come back unchanged.
    EXPECT_EQ(WideToCodePage(CodePageToWide(all, 0), 0), all);
    EXPECT_EQ(WideToCodePage(CodePageToWide(all, 1), 1), all);
    // A character the code page lacks keeps the length with the default character.
    EXPECT_EQ(WideToCodePage(u"a\u0410b", 0), "a?b");
    EXPECT_EQ(WideToCodePage(u"\u00E9", 1), "?");
    // The emoji is a surrogate pair in UTF-16, and each half becomes its own question mark.
    EXPECT_EQ(WideToCodePage(u"x\U0001F600", 0), "x??");
}

TEST_F(LocEncodingTest, EmptyAndMalformedInput)
{
    EXPECT_TRUE(AnsiToWide("").empty());
    EXPECT_TRUE(CodePageToWide("", 1).empty());
    EXPECT_TRUE(Utf8ToWide("").empty());
    EXPECT_TRUE(WideToAnsi(u"").empty());
    EXPECT_TRUE(WideToCodePage(u"", 0).empty());
    EXPECT_TRUE(WideToUtf8(u"").empty());
    // One bad byte empties the whole result, and the valid "ab" before it is not kept.
    EXPECT_TRUE(Utf8ToWide("ab\xff").empty());
    EXPECT_EQ(Utf8ToWide("\xE2\x80\xA6"), u"\u2026");
    EXPECT_EQ(WideToUtf8(u"\u0410"), "\xD0\x90");
}

TEST_F(LocEncodingTest, SaveGameTexts)
{
    platform::SetAnsiCodePage(platform::CodePage::Cp1252);
    gLocTable.language = 2;
    EXPECT_EQ(LocTextToUtf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(LocTextFromUtf8("\xC3\xA9"), "\xE9");
    EXPECT_EQ(LocTextFromUtf8("\xE2\x82\xAC\xE4\xB8\x80"), "\x80?");
    // In Russian the texts are 1251; a save from when the game kept them in 1252 still loads.
    platform::SetAnsiCodePage(platform::CodePage::Cp1251);
    gLocTable.language = 1;
    EXPECT_EQ(LocTextToUtf8("\xCA\xEB\xFE\xF7"), "\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"); // Ключ
    EXPECT_EQ(LocTextFromUtf8("\xD0\x9A\xD0\xBB\xD1\x8E\xD1\x87"), "\xCA\xEB\xFE\xF7");
    // This decodes to letters that 1251 lacks, so they are turned back into their 1252 bytes,
    // which are the Russian text.
    EXPECT_EQ(LocTextFromUtf8("\xC3\x8A\xC3\xAB\xC3\xBE\xC3\xB7"), "\xCA\xEB\xFE\xF7"); // as 1252 read it
    // The dash is 0x97 in 1251, but the Chinese character is in neither page and stays a question
    // mark.
    EXPECT_EQ(LocTextFromUtf8("\xE2\x80\x94 \xE4\xB8\x80"), "\x97 ?");
    platform::SetAnsiCodePage(platform::CodePage::Cp1252);
    gLocTable.language = 5;
    const std::string korean = "\xED\x95\x9C\xEA\xB8\x80";
    // For this language the text passes through as UTF-8 both ways, although the code page is
    // 1252.
    EXPECT_EQ(LocTextToUtf8(korean), korean);
    EXPECT_EQ(LocTextFromUtf8(korean), korean);
}
