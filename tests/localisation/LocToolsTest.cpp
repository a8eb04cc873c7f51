#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "localisation/LocTools.h"
#include "localisation/LocWorkbook.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

class LocToolsTest : public LocFixture {
protected:
    void SetUp() override
    {
        LocFixture::SetUp();
        m_options.programFolder = m_dir.Path().string();
        m_options.sourceRoot = (m_dir / "src").string();
        m_options.console = [this](const std::string& line) { m_console += line; };
        fs::create_directories(m_dir / "src");
        gvtest::WriteFile(m_dir / "src" / "Screen_01.cpp", std::string("LOC_GET_") + "STRING(\"Hello\");\n");
    }
    // A loc.xml holding the given keys in section screen_01_msg.
    void WriteLocXml(std::initializer_list<std::string> keys)
    {
        for (const std::string& k : keys)
            Add(k, "screen_01_msg", {k, "ru " + k});
        gLocTable.workbookFormat = 3;
        ASSERT_TRUE(ExportWorkbook((m_dir / "loc.xml").string()));
        Reset();
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    gvtest::TempDir m_dir;
    TLocStartupOptions m_options;
    std::string m_console;
};

TEST_F(LocToolsTest, StartUpLoadsWorkbookIniAndLanguage)
{
    WriteLocXml({"Hello", "Bye"});
    ASSERT_TRUE(platform::WritePrivateProfileString("screen_01_msg", "KEY000001", "Goodbye", Path("loc.ini")));
    struct Case {
        const char* value;
        int language;
    };
    for (const Case& c : {Case{"6", 6}, Case{"300", 0}, Case{"257", 1}, Case{"16", 0}, Case{"junk", 0}}) {
        Reset();
        ASSERT_TRUE(platform::WritePrivateProfileString("Game", "Language", c.value, Path("game.ini")));
        EXPECT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
        EXPECT_EQ(gLocTable.language, c.language) << c.value;
    }
    EXPECT_EQ(gLocTable.workbookFormat, 3);
    EXPECT_EQ(gLocTable.sections.size(), 183u);
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ(gLocTable.entries[1][1], "Goodbye");
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -editor", m_options), std::nullopt);
    EXPECT_TRUE(gLocTable.editorMode);
    EXPECT_EQ(gLocTable.language, 0);
}

TEST_F(LocToolsTest, SwitchPrecedence)
{
    WriteLocXml({"Hello", "hello!", "No", "No"});
    // "-exportini" is not taken for "-export".
    EXPECT_EQ(LocStartUp("game.exe -exportini -export", m_options), 0);
    EXPECT_TRUE(fs::exists(m_dir / "loc.ini"));
    EXPECT_EQ(m_console, "");
    // "-import" wins over "-showdup".
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -showdup -import", m_options), 0);
    EXPECT_FALSE(fs::exists(m_dir / "dupeslist.txt"));
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -showdup -decipher", m_options), 0);
    EXPECT_EQ(gvtest::ReadFile(m_dir / "dupeslist.txt"),
              "count = 2, original=\"hello!\" editor=\"hello!\"\ncount = 2, original=\"No\" editor=\"No\"\n");
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -decipher", m_options), 0);
    const std::string plain = gvtest::ReadFile(m_dir / "loc_decipher.xml");
    EXPECT_NE(plain.find("Original (DONT EDIT!!!)"), std::string::npos);
    EXPECT_NE(plain.find(">Hello<"), std::string::npos);
}

TEST_F(LocToolsTest, ExportScansAndKeepsTranslations)
{
    WriteLocXml({"Hello", "Gone"});
    fs::create_directories(m_dir / "screen" / "Screen_01");
    gvtest::WriteFile(m_dir / "screen" / "Screen_01" / "layout.xml",
                      "<WidgetLayout version=\"1\"><Widget name=\"t\"><Text value=\"On screen\"/></Widget></WidgetLayout>");
    EXPECT_EQ(LocStartUp("game.exe -export", m_options), 0);
    EXPECT_EQ(m_console, "Exporting...\nParse Source Files...\nParse Screen Files...\n");
    Reset();
    LocPrepare("game.exe", m_options);
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ(gLocTable.entries[0][0], "Hello");
    EXPECT_EQ(gLocTable.entries[0][2], "ru Hello");
    EXPECT_EQ(gLocTable.entries[1][0], "On screen");
    EXPECT_EQ(gLocTable.entries[1][17], "screen_01_layout");
}

TEST_F(LocToolsTest, ExportWithoutSourcesChangesNothing)
{
    WriteLocXml({"Hello", "Gone"});
    const std::string before = gvtest::ReadFile(m_dir / "loc.xml");
    for (const std::string& root : {(m_dir / "nowhere").string(), (m_dir / "empty").string()}) {
        fs::create_directories(m_dir / "empty");
        m_options.sourceRoot = root;
        m_console.clear();
        Reset();
        EXPECT_NE(LocStartUp("game.exe -export", m_options), 0);
        EXPECT_NE(m_console.find("missing or empty"), std::string::npos);
        EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), before);
    }
}

TEST_F(LocToolsTest, FailedWritesGiveAnErrorExit)
{
    WriteLocXml({"Hello"});
    fs::create_directories(m_dir / "dupeslist.txt");
    EXPECT_EQ(LocStartUp("game.exe -showdup", m_options), 1);
    EXPECT_NE(m_console.find("dupeslist.txt"), std::string::npos);
    fs::create_directories(m_dir / "loc_decipher.xml");
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -decipher", m_options), 1);
}

TEST_F(LocToolsTest, ToolsNeverWriteOverAWorkbookTheyCouldNotRead)
{
    WriteLocXml({"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"});
    std::string damaged = gvtest::ReadFile(m_dir / "loc.xml");
    const size_t cell = damaged.find("ru Four");
    ASSERT_NE(cell, std::string::npos);
    damaged.insert(cell, "<"); // one stray "<" in a cell
    const int badLine = int(std::count(damaged.begin(), damaged.begin() + std::ptrdiff_t(cell), '\n')) + 1;
    gvtest::WriteFile(m_dir / "loc.xml", damaged);
    for (const char* tool : {"-export", "-import"}) {
        Reset();
        m_console.clear();
        EXPECT_NE(LocStartUp(std::string("game.exe ") + tool, m_options), std::optional<int>(0)) << tool;
        EXPECT_NE(m_console.find("loc.xml"), std::string::npos) << m_console;
        EXPECT_NE(m_console.find("line " + std::to_string(badLine)), std::string::npos) << m_console;
        EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), damaged) << tool;
    }

    // A translator's loc_rus.xml that cannot be read stops the import the same way.
    WriteLocXml({"One", "Two"});
    const std::string good = gvtest::ReadFile(m_dir / "loc.xml");
    gvtest::WriteFile(m_dir / "loc_rus.xml", "<Workbook><Worksheet ss:Name=\"LocKit\"><Table>\n<Row>");
    Reset();
    m_console.clear();
    EXPECT_NE(LocStartUp("game.exe -import", m_options), std::optional<int>(0));
    EXPECT_NE(m_console.find("loc_rus.xml"), std::string::npos) << m_console;
    EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), good);
}
