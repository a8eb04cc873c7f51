#include "platform/PrivateProfile.h"
#include "platform/FileRead.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {
class PrivateProfileTest : public ::testing::Test {
protected:
    std::string File(const std::string& name = "game.ini") const { return (m_dir / name).string(); }
    gvtest::TempDir m_dir;
};
} // namespace

TEST_F(PrivateProfileTest, MissingFileSectionOrKeyGiveTheDefault)
{
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", File()), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 42, File()), 42);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "7", File()));
    EXPECT_EQ(GetPrivateProfileString("other", "k", "dflt", File()), "dflt");
    EXPECT_EQ(GetPrivateProfileString("s", "missing", "dflt", File()), "dflt");
    EXPECT_EQ(GetPrivateProfileInt("s", "missing", -3, File()), -3);
    EXPECT_EQ(GetPrivateProfileInt("s", "k", -3, File()), 7);
}

TEST_F(PrivateProfileTest, SecondWriteReplacesInPlaceAndNamesIgnoreCase)
{
    gvtest::WriteFile(File(), "; players\r\n[Game]\r\nPlayer=anna\r\nLanguage=1\r\n\r\n[Other]\r\nx=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("GAME", "player", "bob", File()));
    ASSERT_TRUE(WritePrivateProfileString("game", "Extra", "yes", File()));
    EXPECT_EQ(gvtest::ReadFile(File()),
              "; players\r\n[Game]\r\nPlayer=bob\r\nLanguage=1\r\nExtra=yes\r\n\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(GetPrivateProfileString("gAmE", "PLAYER", "", File()), "bob");
}

TEST_F(PrivateProfileTest, NewFileAndEmptySectionName)
{
    ASSERT_TRUE(WritePrivateProfileString("", "SECTION Comment", "<<< Common >>>", File("loc.ini")));
    ASSERT_TRUE(WritePrivateProfileString("", "KEY000000", "Hello", File("loc.ini")));
    ASSERT_TRUE(WritePrivateProfileString("b", "KEY000001", "", File("loc.ini")));
    EXPECT_EQ(gvtest::ReadFile(File("loc.ini")),
              "[]\r\nSECTION Comment=<<< Common >>>\r\nKEY000000=Hello\r\n[b]\r\nKEY000001=\r\n");
    EXPECT_EQ(GetPrivateProfileString("", "KEY000000", "#", File("loc.ini")), "Hello");
    EXPECT_EQ(GetPrivateProfileString("b", "KEY000001", "#", File("loc.ini")), "");
    // An empty value is present for strings, absent for numbers.
    EXPECT_EQ(GetPrivateProfileInt("b", "KEY000001", 9, File("loc.ini")), 9);
    // No file was left behind by the temporary-file write.
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PrivateProfileTest, LongValuesAreCutAndValuesKeepTheirBytes)
{
    const std::string big(5000, 'x');
    ASSERT_TRUE(WritePrivateProfileString("s", "big", big, File()));
    EXPECT_EQ(GetPrivateProfileString("s", "big", "", File()), std::string(4095, 'x'));
    EXPECT_EQ(GetPrivateProfileString("s", "big", "", File(), 10), std::string(10, 'x'));
    const std::string odd = "  \"quoted\" = caf\xe9 ; not a comment  ";
    ASSERT_TRUE(WritePrivateProfileString("s", "odd", odd, File()));
    EXPECT_EQ(GetPrivateProfileString("s", "odd", "", File()), odd);
}

TEST_F(PrivateProfileTest, IntegersAreReadInTheCManner)
{
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {{"12", 12},         {"  -5", -5},         {"+8", 8},           {"3abc", 3},
                          {"abc", 0},         {"99999999999", 2147483647},               {"-99999999999", -2147483647 - 1},
                          {"1.9", 1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WritePrivateProfileString("n", "v", c.value, File()));
        EXPECT_EQ(GetPrivateProfileInt("n", "v", 77, File()), c.expected) << c.value;
    }
}

TEST_F(PrivateProfileTest, HandEditedFilesAreReadLeniently)
{
    gvtest::WriteFile(File(), "top=ignored\n  [ Sec ]  \n ; k=comment\n Key  =v1\nKey=v2\njunk line\n[sec]\nlate=1\n");
    EXPECT_EQ(GetPrivateProfileString("sec", "key", "", File()), "v1"); // first of duplicates wins
    EXPECT_EQ(GetPrivateProfileString("sec", "; k", "#", File()), "#");
    EXPECT_EQ(GetPrivateProfileString("", "top", "#", File()), "#");     // before any header: no section
    EXPECT_EQ(GetPrivateProfileString("sec", "late", "#", File()), "#"); // a repeated section is not searched
    ASSERT_TRUE(WritePrivateProfileString("sec", "new", "n", File()));
    // The file keeps its own line ending and every line it had.
    EXPECT_EQ(gvtest::ReadFile(File()),
              "top=ignored\n  [ Sec ]  \n ; k=comment\n Key  =v1\nKey=v2\njunk line\nnew=n\n[sec]\nlate=1\n");
}

// A UTF-8 byte-order mark, as some editors write one, is read as nothing: the first section is
// found, and a write changes that section, never adds a second one; the mark stays.
TEST_F(PrivateProfileTest, AByteOrderMarkIsReadAsNothingAndKept)
{
    const std::string bom = "\xEF\xBB\xBF";
    for (const std::string& eol : {std::string("\r\n"), std::string("\n")}) {
        SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
        gvtest::WriteFile(File(), bom + "[Game]" + eol + "PlayerName=Anna" + eol);
        EXPECT_EQ(GetPrivateProfileString("Game", "PlayerName", "", File()), "Anna");
        ASSERT_TRUE(WritePrivateProfileString("Game", "PlayerName", "Bob", File()));
        ASSERT_TRUE(WritePrivateProfileString("Game", "Difficulty", "1", File()));
        EXPECT_EQ(gvtest::ReadFile(File()), bom + "[Game]" + eol + "PlayerName=Bob" + eol + "Difficulty=1" + eol);
        ProfileFile file;
        ASSERT_TRUE(file.Load(File()));
        EXPECT_EQ(file.SectionNames(), std::vector<std::string>{"Game"});
    }
}

TEST_F(PrivateProfileTest, WritesThatWouldBreakTheFileAreRefused)
{
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", File()));
    const std::string before = gvtest::ReadFile(File());
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "two\nlines", File()));
    EXPECT_FALSE(WritePrivateProfileString("s", "a=b", "v", File()));
    EXPECT_FALSE(WritePrivateProfileString("s]x", "k", "v", File()));
    EXPECT_FALSE(WritePrivateProfileString("s", "", "v", File()));
    EXPECT_FALSE(WritePrivateProfileString("s", "[k", "v", File()));
    EXPECT_EQ(gvtest::ReadFile(File()), before);
    // A folder where the file should be: the write fails and nothing appears.
    std::filesystem::create_directory(m_dir / "dir.ini");
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", File("dir.ini")));
    EXPECT_EQ(GetPrivateProfileString("s", "k", "d", File("dir.ini")), "d");
}

TEST_F(PrivateProfileTest, ProfileFileBatchesManyKeys)
{
    ProfileFile f;
    EXPECT_FALSE(f.Load(File("batch.ini")));
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(f.Set(i % 2 ? "odd" : "even", "KEY" + std::to_string(i), std::to_string(i)));
    ASSERT_TRUE(f.Save(File("batch.ini")));
    ProfileFile g;
    ASSERT_TRUE(g.Load(File("batch.ini")));
    EXPECT_EQ(g.SectionNames(), (std::vector<std::string>{"even", "odd"}));
    EXPECT_EQ(g.Keys("ODD").size(), 150u);
    ASSERT_NE(g.Find("odd", "key299"), nullptr);
    EXPECT_EQ(*g.Find("odd", "key299"), "299");
    EXPECT_EQ(GetPrivateProfileInt("even", "KEY298", 0, File("batch.ini")), 298);
}

// An ini file is read only when it is a regular file of a sane size: a FIFO under its name
// would hold the game's start for ever and a link to the zero device would fill the memory.
// Such a file reads as missing, and a write never replaces it.
TEST_F(PrivateProfileTest, OnlyRegularFilesOfASaneSizeAreRead)
{
    const struct {
        const char* name;
        std::function<void(const std::string&)> plant;
        FileReadResult result;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, FileReadResult::NotRegular},
        {"link to the zero device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         FileReadResult::NotRegular},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, FileReadResult::NotRegular},
        {"too large",
         [](const std::string& p) {
             gvtest::WriteFile(p, "[Game]\nLanguage=1\n");
             std::filesystem::resize_file(p, kMaxProfileFileBytes + 1);
         },
         FileReadResult::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string(c.name) + ".ini");
        c.plant(path);
        std::string bytes = "old";
        EXPECT_EQ(ReadRegularFile(path, bytes, kMaxProfileFileBytes), c.result);
        EXPECT_EQ(bytes, "");
        EXPECT_EQ(GetPrivateProfileInt("Game", "Language", 7, path), 7);
        const auto type = std::filesystem::symlink_status(path).type();
        EXPECT_FALSE(WritePrivateProfileString("Game", "Language", "2", path));
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
    }
    std::string bytes;
    EXPECT_EQ(ReadRegularFile(File("missing.ini"), bytes, 10), FileReadResult::Missing);
    gvtest::WriteFile(File("ten.ini"), "0123456789");
    EXPECT_EQ(ReadRegularFile(File("ten.ini"), bytes, 10), FileReadResult::Ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(ReadRegularFile(File("ten.ini"), bytes, 9), FileReadResult::TooLarge);
    // No limit at all (the largest one) reads the file as it is.
    EXPECT_EQ(ReadRegularFile(File("ten.ini"), bytes, UINT64_MAX), FileReadResult::Ok);
    EXPECT_EQ(bytes, "0123456789");
}

// A game killed inside an ini write leaves its temporary "<file>.tmp<pid>-<n>" beside the
// file. The next write of that file clears those of writers that no longer run; a running
// writer's, another file's and names that only look alike stay.
TEST_F(PrivateProfileTest, AWriteClearsTheTemporariesKilledWritesLeft)
{
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ASSERT_GT(dead, 0);
    ::waitpid(dead, nullptr, 0);
    const std::string d = std::to_string(dead);
    const std::string live = "game.ini.tmp" + std::to_string(::getppid()) + "-0";
    const std::vector<std::string> kept = {"game.ini", "game.ini.tmpnotes", live, "options.ini.tmp" + d};
    const struct {
        const char* name;
        std::function<bool()> write;
    } writers[] = {
        {"one key", [&] { return WritePrivateProfileString("Game", "Language", "1", File()); }},
        {"whole file",
         [&] {
             ProfileFile f;
             f.Load(File());
             return f.Set("Game", "Difficulty", "2") && f.Save(File());
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        for (const std::string& n : {"game.ini.tmp" + d, "game.ini.tmp" + d + "-3", std::string("game.ini.tmpnotes"),
                                     live, "options.ini.tmp" + d})
            gvtest::WriteFile(m_dir / n, "[Game]\n");
        ASSERT_TRUE(w.write());
        std::vector<std::string> expected = kept;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(gvtest::ListFolder(m_dir.Path()), expected);
    }
}
