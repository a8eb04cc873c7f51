/*
 * Pins down what the shared helpers for numbers, paths, text, logging and files return, above all
 * for empty, malformed and borderline input. The table-driven tests print the row's input with a
 * failed check, so a failure names its row. The number parsers start from a stale value, which
 * shows that a refused text overwrites it too. Tests that touch the disk work inside a
 * gvtest::TempDir, while the application data folder is shared by the process and is set back to
 * empty by its test.
 */
#include "base/Utils.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Fw;
namespace fs = std::filesystem;

TEST(Utils, ParseInteger)
{
    struct Case { const char* text; bool ok; int value; };
    // The hex prefix needs a 0 with the x right behind it: "0x1F" is 16 + 15 = 31, but "1x2" and
    // "x5" are refused. A lone "-" passes as 0.
    const Case cases[] = {
        {"0x1F", true, 31}, {"-12", true, -12}, {"-", true, 0}, {"12a", false, 0},
        {"0X10", true, 16}, {"x5", false, 0}, {"", false, 0}, {"42", true, 42},
        {"-0x10", false, 0},  // the x is at position 2 once the sign is counted
        {"0xff", true, 255}, {"1x2", false, 0},
    };
    for (const Case& c : cases) {
        // No row expects 99, so a parser that leaves v alone on failure is caught: "12a" must give
        // 0, neither 99 nor 12.
        int v = 99;
        EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Utils, ParseDouble)
{
    struct Case { const char* text; bool ok; double value; };
    // Digits may be missing on one side of the point, but an exponent or a second point refuses
    // the whole text.
    const Case cases[] = {
        {"-0.25", true, -0.25}, {"1e5", false, 0}, {"", false, 0}, {"3.", true, 3},
        {"1.2.3", false, 0}, {".5", true, 0.5}, {"12", true, 12},
    };
    for (const Case& c : cases) {
        double v = 99;
        EXPECT_EQ(ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(Utils, CommaSeparate)
{
    EXPECT_EQ(CommaSeparate(1234567), "1,234,567");
    EXPECT_EQ(CommaSeparate(1000), "1,000");
    EXPECT_EQ(CommaSeparate(999), "999");
    EXPECT_EQ(CommaSeparate(0), "0");
    EXPECT_EQ(CommaSeparate(100000), "100,000");
    // A negative number gives an empty string, not "-5".
    EXPECT_EQ(CommaSeparate(-5), "");
}

TEST(Utils, ResolveRelativePath)
{
    struct Case { const char* base; const char* rel; const char* expected; };
    const Case cases[] = {
        {"C:\\game\\data\\", "..\\sounds\\a.ogg", "C:\\game\\sounds\\a.ogg"},
        {"C:\\game\\data\\", "\\x.txt", "C:\\x.txt"},
        {"C:\\game\\data", "./a/b.png", "C:\\game\\data\\a\\b.png"},
        {"data/images", "../fonts/f.txt", "data/fonts/f.txt"},
        {"base", "D:\\abs.txt", "D:\\abs.txt"},
        {"a/b/", "x/../y.txt", "a/b/x/../y.txt"},      // only leading components resolve
        {"../", "../a.txt", "../../a.txt"},              // ".." over ".." grows
        {"", "a\\b.txt", "a\\b.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.base, c.rel), c.expected) << c.base << " + " << c.rel;
}

TEST(Utils, PathPieces)
{
    EXPECT_EQ(GetFileNameNoExt("data/images\\hero.big.png"), "hero.big");
    EXPECT_EQ(GetFileNameNoExt("readme"), "readme");
    EXPECT_EQ(GetFileFolder("a\\b/c.txt"), "a\\b");
    EXPECT_EQ(GetFileFolder("c.txt"), "");
    EXPECT_EQ(RemoveTrailingSlash("a\\"), "a");
    // One call removes one slash, so "a//" keeps the other.
    EXPECT_EQ(RemoveTrailingSlash("a//"), "a/");
    // An empty folder stays empty; a slash added to it would make it the root.
    EXPECT_EQ(AddTrailingSlash(""), "");
    EXPECT_EQ(AddTrailingSlash("a/"), "a/");
    EXPECT_EQ(AddTrailingSlash("a"), "a\\");
}

TEST(Utils, DecodeXmlEntities)
{
    // An unknown name between "&" and ";" shrinks to a bare "&", while an "&" with no ";" after it
    // stays as text.
    EXPECT_EQ(DecodeXmlEntities("a &lt; b &foo; c & d"), "a < b & c & d");
    EXPECT_EQ(DecodeXmlEntities("&amp;&gt;&quot;&apos;&nbsp;&cr;"), "&>\"' \n");
    EXPECT_EQ(DecodeXmlEntities("&LT;"), "&");  // names are case-sensitive
    EXPECT_EQ(DecodeXmlEntitiesW(u"x&lt;y&"), u"x<y&");
}

TEST(Utils, MatchFileMask)
{
    struct Case { const char* mask; const char* name; int expected; };
    // "*" doesn't cross a backslash, so "*.ogg" misses "snd\x.ogg" and a folder needs its own
    // "*\". A name that ends before the mask still matches.
    const Case cases[] = {
        {"*.ogg", "sound.ogg", 1}, {"*.ogg", "snd\\x.ogg", 0}, {"a?c", "abc", 1},
        {"a?c", "abd", 0}, {"abc", "ab", 1},  // prefixes match
        {"*\\*.png", "dir\\a.png", 1}, {"*.wav", "a.ogg", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchFileMask(c.mask, c.name), c.expected) << c.mask << " " << c.name;
}

TEST(Utils, TextHelpers)
{
    EXPECT_EQ(TrimWhitespace(" \t a b \n"), "a b");
    EXPECT_EQ(TrimWhitespace(" \t\n"), "");

    std::string s = "  a \t b  ";
    CollapseWhitespace(s);
    EXPECT_EQ(s, "a b");
    // A line feed is dropped without leaving a blank, so the words on either side of it join.
    std::string lf = "x\ny";
    CollapseWhitespace(lf);
    EXPECT_EQ(lf, "xy");

    std::string word = "junk";
    // Words count from 0 and every single blank separates, so "four" is word 3, behind the empty
    // word 2.
    EXPECT_EQ(GetNthWord("one two  four", word, 1), 1);
    EXPECT_EQ(word, "two");
    EXPECT_EQ(GetNthWord("one two  four", word, 2), 1);
    EXPECT_EQ(word, "");  // two blanks enclose an empty word
    EXPECT_EQ(GetNthWord("one two  four", word, 3), 1);
    EXPECT_EQ(word, "four");
    EXPECT_EQ(GetNthWord("one two  four", word, 4), 0);
    std::string longWord(5000, 'w');  // no caller buffer to overrun any more
    EXPECT_EQ(GetNthWord("a " + longWord, word, 1), 1);
    EXPECT_EQ(word, longWord);

    EXPECT_EQ(FindSubstringNoCase("Hello World", "WORLD"), 6);
    EXPECT_EQ(FindSubstringNoCase("Hello", ""), 0);
    EXPECT_EQ(FindSubstringNoCase("Hello", "xyz"), -1);
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_EQ(CompareNoCase("ab", "abc"), -1);
    EXPECT_EQ(CompareNoCase("b", "A"), 1);
    // True only with case ignored: by character code "B" (66) would come before "a" (97).
    EXPECT_TRUE(StringLessNoCase()("apple", "BANANA"));
}

TEST(Utils, FormatAndDebugOut)
{
    EXPECT_EQ(FormatString("%d-%s", 7, "x"), "7-x");
    std::string big(5000, 'q');
    EXPECT_EQ(FormatString("<%s>", big.c_str()).size(), 5002u);  // grows past the first buffer
    platform::ScopedLogCapture cap;
    DebugOut("value %d\n", 3);
    EXPECT_EQ(cap.Text(), "value 3\n");
}

TEST(Utils, WideConversions)
{
    EXPECT_EQ(ToWideString("a\xE9"), std::u16string(u"a\u00e9"));
    EXPECT_EQ(ToNarrowString(u"abc"), "abc");
    // One character that can't be converted empties the whole result, the "a" before it included.
    EXPECT_EQ(ToNarrowString(u"a\u4e2d"), "");  // not in the code page
}

TEST(Utils, AppDataFolderIsSetOnThisSystem)
{
    EXPECT_FALSE(IsWindows9x());
    EXPECT_TRUE(IsVistaOrLater());
    SetAppDataFolder("/tmp/x");
    // The slash added here is a forward one, unlike the backslash AddTrailingSlash appends to "a".
    EXPECT_EQ(GetAppDataFolder(), "/tmp/x/");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}

TEST(Utils, DirectoriesAndDeletionNeverFollowLinks)
{
    gvtest::TempDir tmp;
    std::string root = (tmp.Path() / "tree").string();
    CreateDirectories(root + "/a/b/c");
    ASSERT_TRUE(fs::is_directory(root + "/a/b/c"));
    gvtest::WriteFile(root + "/a/file.txt", "x");

    fs::path outside = tmp.Path() / "outside";
    fs::create_directories(outside);
    gvtest::WriteFile(outside / "keep.txt", "keep");
    // The link sits inside the tree but points beside it. Deletion has to remove the link itself;
    // following it would take keep.txt along.
    fs::create_directory_symlink(outside, root + "/a/link");

    EXPECT_TRUE(DeleteDirectoryTree(root));
    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    EXPECT_FALSE(DeleteDirectoryTree("x"));
    EXPECT_FALSE(DeleteDirectoryTree((tmp.Path() / "missing").string()));

    // Takes a file's path and makes the folders leading to it, here p and p/q.
    CreatePathFolders((tmp.Path() / "p/q/file.bin").string());
    EXPECT_TRUE(fs::is_directory(tmp.Path() / "p/q"));
}

TEST(Utils, FileModificationTimeAndTextLines)
{
    gvtest::TempDir tmp;
    // Three kinds of line end in one file: CR LF, a bare LF and none before the end of the file.
    gvtest::WriteFile(tmp / "a.txt", "first\r\nsecond\nlast");
    EXPECT_GT(GetFileModificationTime((tmp / "a.txt").string()), 0);
    // A mask works in place of a name, and 0 means that no file was found.
    EXPECT_GT(GetFileModificationTime((tmp.Path() / "*.txt").string()), 0);
    EXPECT_EQ(GetFileModificationTime((tmp / "none.txt").string()), 0);

    // Binary mode passes the CR through on any platform, so ReadTextLine has to strip it itself.
    std::FILE* f = std::fopen((tmp / "a.txt").c_str(), "rb");
    ASSERT_TRUE(f);
    std::string line;
    EXPECT_TRUE(ReadTextLine(line, f));
    EXPECT_EQ(line, "first");
    EXPECT_TRUE(ReadTextLine(line, f));
    EXPECT_EQ(line, "second");
    EXPECT_TRUE(ReadTextLine(line, f));
    EXPECT_EQ(line, "last");
    // The unterminated last line still counted as read; only the call after it fails, and it
    // clears the old text from line.
    EXPECT_FALSE(ReadTextLine(line, f));
    EXPECT_EQ(line, "");
    std::fclose(f);
}

