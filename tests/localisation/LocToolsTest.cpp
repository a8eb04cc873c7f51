#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "files/FileIndex.h"
#include "localisation/LocToolProgram.h"
#include "localisation/LocTools.h"
#include "localisation/LocWorkbook.h"
#include "platform/Log.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <vector>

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
    // A start again in the same process reads the same table, not the texts twice.
    EXPECT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ(gLocTable.entries[1][1], "Goodbye");
    Reset();
    EXPECT_EQ(LocStartUp("game.exe -editor", m_options), std::nullopt);
    EXPECT_TRUE(gLocTable.editorMode);
    EXPECT_EQ(gLocTable.language, 0);
}

// A start reads loc.xml as it is now: a workbook changed between two starts of one process,
// in place with its size and time kept, gives the second start its new texts; a start after
// the first one's table was changed in play gets the file's texts; a damaged one is refused
// with its reason at each start.
TEST_F(LocToolsTest, EachStartReadsTheWorkbookAsItIsNow)
{
    WriteLocXml({"Hello", "Bye"});
    const fs::path path = m_dir / "loc.xml";
    const auto russianOf = [](const std::string& key) {
        for (const TLocEntry& e : gLocTable.entries)
            if (e[kLocColKey] == key)
                return e[kLocColRussian];
        return std::string("(no entry)");
    };
    ASSERT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
    EXPECT_EQ(russianOf("Hello"), "ru Hello");
    const std::string before = gvtest::ReadFile(path);
    const fs::file_time_type time = fs::last_write_time(path);
    std::string changed = before;
    const size_t at = changed.find("ru Hello");
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, 8, "ru Jello");
    gvtest::WriteFile(path, changed);
    fs::last_write_time(path, time);
    gLocTable.entries[0][kLocColRussian] = "changed in play";
    ASSERT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
    EXPECT_EQ(russianOf("Hello"), "ru Jello");
    EXPECT_EQ(russianOf("Bye"), "ru Bye");
    for (TLocEntry& e : gLocTable.entries)
        e[kLocColRussian] = "changed in play";
    ASSERT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
    EXPECT_EQ(russianOf("Hello"), "ru Jello");
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    gvtest::WriteFile(path, changed.substr(0, changed.size() / 2));
    for (int start = 0; start < 2; ++start) {
        platform::ScopedLogCapture log;
        ASSERT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
        EXPECT_TRUE(gLocTable.entries.empty()) << start;
        EXPECT_NE(log.Text().find("loc.xml is not read: "), std::string::npos) << start << ": " << log.Text();
    }
}

TEST_F(LocToolsTest, SwitchPrecedence)
{
    WriteLocXml({"Hello", "hello!", "No", "No"});
    // "-exportini" is not taken for "-export".
    EXPECT_EQ(LocStartUp("game.exe -exportini -export", m_options), 0);
    EXPECT_TRUE(fs::exists(m_dir / "loc.ini"));
    EXPECT_EQ(m_console, "");
    // "-import" wins over "-showdup".
    fs::copy_file(m_dir / "loc.xml", m_dir / "loc_rus.xml");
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

// The scene base looks up its rows' lines and its Line literals at run time; the export
// must meet them, or removing the unused entries drops their translations.
TEST_F(LocToolsTest, ExportKeepsTheTranslationsOfSceneLines)
{
    gvtest::WriteFile(m_dir / "src" / "Screen_01.cpp",
                      std::string("LOC_GET_") + "STRING(\"Hello\");\n"
                      "const TUseSpot kRow{.spot = \"Target_use_key\", .item = \"inventory_key\",\n"
                      "                    .animation = \"use_key\", .li" "neWhenNothing = \"It is locked.\"};\n"
                      "void A() { Say(Li" "ne(\"Closed.\")); }\n");
    WriteLocXml({"Hello", "It is locked.", "Closed.", "use_key", "Gone"});
    gvtest::WriteFile(m_dir / "screen" / "Screen_01" / "layout.xml", "<WidgetLayout version=\"1\"/>");
    EXPECT_EQ(LocStartUp("game.exe -export", m_options), 0);
    Reset();
    LocPrepare("game.exe", m_options);
    std::vector<std::string> kept;
    for (const TLocEntry& e : gLocTable.entries)
        kept.push_back(e[0] + " | " + e[2]);
    EXPECT_EQ(kept, (std::vector<std::string>{"Hello | ru Hello", "It is locked. | ru It is locked.",
                                              "Closed. | ru Closed."}));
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
    // Nor without the layouts, whose texts would all look unused: a missing folder or an
    // empty one.
    m_options.sourceRoot = (m_dir / "src").string();
    for (const char* why : {"is missing", "is empty"}) {
        m_console.clear();
        Reset();
        EXPECT_NE(LocStartUp("game.exe -export", m_options), 0);
        EXPECT_NE(m_console.find("layout folder " + Path("screen") + " " + why), std::string::npos) << m_console;
        EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), before);
        fs::create_directories(m_dir / "screen");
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

namespace {

// loctool as the shell runs it, on the test's folder.
int RunLocTool(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr)
{
    args.insert(args.begin(), "loctool");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream o, e;
    const int code = LocToolMain(int(argv.size()), argv.data(), o, e);
    FreeFileIndex();
    if (out)
        *out = o.str();
    if (err)
        *err = e.str();
    return code;
}

} // namespace

TEST_F(LocToolsTest, LoctoolNamesAWrongArgumentInOneLineAndExitsTwo)
{
    const std::string data = m_dir.Path().string();
    const std::vector<std::vector<std::string>> calls = {
        {"-imprt"}, {"--data", data, "-import", "extra"}, {"--data"}, {"-import", "--sources"}, {"import"},
        {"--data", data, "-editor"}, {}, {"--bogus", "-import"}};
    for (const auto& call : calls) {
        std::string out, err;
        EXPECT_EQ(RunLocTool(call, &out, &err), 2) << (call.empty() ? "(none)" : call.front());
        EXPECT_EQ(err.find("Usage: loctool"), std::string::npos) << err;
        EXPECT_TRUE(err.rfind("loctool: ", 0) == 0 && err.find('\n') == err.size() - 1 &&
                    err.find(" (see --help)\n") != std::string::npos)
            << err;
        EXPECT_EQ(out, "");
    }
    EXPECT_FALSE(fs::exists(m_dir / "loc.xml"));
    // Known switches and options still run the tool.
    WriteLocXml({"One"});
    EXPECT_EQ(RunLocTool({"--data", data, "-exportini", "-editor"}), 0);
    EXPECT_TRUE(fs::exists(m_dir / "loc.ini"));
}

// A loc.xml a tool cannot use is named once, by the program, and not again by the start-up's
// warning that the game gives when it goes on without its texts.
TEST_F(LocToolsTest, LoctoolNamesARefusedLocXmlOnce)
{
    const std::string data = m_dir.Path().string();
    fs::create_directories(m_dir / "loc.xml");
    for (const char* tool : {"-showdup", "-export", "-exportini"}) {
        platform::ScopedLogCapture log;
        std::string out, err;
        EXPECT_EQ(RunLocTool({"--data", data, "--sources", (m_dir / "src").string(), tool}, &out, &err), 1) << tool;
        const std::string all = out + err + log.Text();
        size_t named = 0;
        for (size_t at = all.find("loc.xml"); at != std::string::npos; at = all.find("loc.xml", at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << tool << ": " << all;
        EXPECT_EQ(err.rfind("loctool: ", 0), 0u) << err;
    }
}

// The workbooks the tools read come from translators: only a regular file of at most 16 MB is
// read. A link to the zero device would grow the read without end and a FIFO would hold it for
// ever; each is refused at once with exit 1, naming the file, and loc.xml stays as it was.
TEST_F(LocToolsTest, ImportRefusesWorkbooksThatAreNoRegularFileOrTooLarge)
{
    WriteLocXml({"One", "Two"});
    const std::string good = gvtest::ReadFile(m_dir / "loc.xml");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* why;
    };
    const Case cases[] = {
        {"link to the zero device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"80 MB file",
         [](const fs::path& p) {
             gvtest::WriteFile(p, "<?xml version=\"1.0\" ?>\n");
             fs::resize_file(p, 80ull << 20);
         },
         "larger than 16 MB"},
    };
    const std::string data = m_dir.Path().string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The translator's workbook.
        fs::remove(m_dir / "loc_rus.xml");
        c.plant(m_dir / "loc_rus.xml");
        Reset();
        std::string err;
        EXPECT_EQ(RunLocTool({"--data", data, "-import"}, nullptr, &err), 1);
        EXPECT_NE(err.find("loc_rus.xml, it is " + std::string(c.why)), std::string::npos) << err;
        EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), good);
        fs::remove(m_dir / "loc_rus.xml");

        // loc.xml itself: the start-up cannot read it, so nothing is written over it.
        fs::rename(m_dir / "loc.xml", m_dir / "loc.good");
        c.plant(m_dir / "loc.xml");
        const fs::file_status before = fs::symlink_status(m_dir / "loc.xml");
        Reset();
        EXPECT_EQ(RunLocTool({"--data", data, "-import"}, nullptr, &err), 1);
        EXPECT_NE(err.find("loc.xml, it is " + std::string(c.why)), std::string::npos) << err;
        EXPECT_EQ(fs::symlink_status(m_dir / "loc.xml").type(), before.type());
        fs::remove(m_dir / "loc.xml");
        fs::rename(m_dir / "loc.good", m_dir / "loc.xml");
    }
}

// A workbook without a text row is never a silent success: each tool ends 1 with one line
// naming the file and what it lacks, writing nothing; the game says it and goes on in English.
TEST_F(LocToolsTest, AWorkbookWithoutATextRowIsAnErrorForEveryTool)
{
    const std::string data = m_dir.Path().string();
    const std::string lacks = "no text row: its Workbook has no Worksheet";
    WriteLocXml({"One", "Two"});
    // A row whose key was edited is named, the others are taken.
    for (const char* key : {"One", "Tw\xF6"})
        Add(key, "screen_01_msg", {key, "\xC0"});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook(Path("loc_rus.xml")));
    Reset();
    std::string out, err;
    EXPECT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0);
    EXPECT_EQ(err, "loctool: 1 row of " + data +
                       "/loc_rus.xml reach no text of loc.xml (the key column differs), so their Russian is not "
                       "taken; the first: \"Tw\xC3\xB6\"\n");
    Reset();
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(LoadLocWorkbook(Path("loc.xml")));
    EXPECT_EQ(gLocTable.entries[0][kLocColRussian], "\xC0");
    EXPECT_EQ(gLocTable.entries[1][kLocColRussian], "ru Two");

    WriteLocXml({"One", "Two"});
    const std::string good = gvtest::ReadFile(m_dir / "loc.xml");
    gvtest::WriteFile(m_dir / "loc_rus.xml", "<Workbook/>");
    EXPECT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 1);
    EXPECT_EQ(err, "loctool: Cannot read " + data + "/loc_rus.xml, " + lacks + "; nothing is written.\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), good);

    gvtest::WriteFile(m_dir / "loc.xml", "<Workbook/>");
    for (const char* tool : {"-import", "-export", "-exportini", "-showdup", "-decipher"}) {
        SCOPED_TRACE(tool);
        Reset();
        EXPECT_EQ(RunLocTool({"--data", data, "--sources", (m_dir / "src").string(), tool}, &out, &err), 1);
        EXPECT_EQ(err, "loctool: Cannot read " + data + "/loc.xml, " + lacks +
                           "; it is left as it is and nothing is written.\n");
        EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), "<Workbook/>");
    }
    EXPECT_FALSE(fs::exists(m_dir / "loc.ini"));
    EXPECT_FALSE(fs::exists(m_dir / "dupeslist.txt"));
    EXPECT_FALSE(fs::exists(m_dir / "loc_decipher.xml"));

    Reset();
    gvtest::WriteFile(m_dir / "game.ini", "[Game]\nLanguage=1\n");
    platform::ScopedLogCapture log;
    EXPECT_EQ(LocStartUp("game.exe", m_options), std::nullopt);
    EXPECT_EQ(log.Text(), "Texts: " + data + "/loc.xml is not read: " + lacks + "\n");
    EXPECT_EQ(LocGetString("Screen_01.cpp", "One"), "One");
}

// A game start in a language whose fonts\LANG<n> folder the data lack names that folder in one
// warning line; a start whose language has its fonts, and the tools, which draw nothing, say
// nothing of fonts.
TEST_F(LocToolsTest, StartNamesTheMissingFontFolderOfItsLanguage)
{
    WriteLocXml({"Hello"});
    gvtest::WriteFile(m_dir / "fonts" / "LANG0" / "Daisy.txt", "CreateLayer Main;\n");
    // Language 10's folder is none of language 1.
    gvtest::WriteFile(m_dir / "fonts" / "LANG10" / "Daisy.txt", "CreateLayer Main;\n");
    struct Case {
        const char* language;
        const char* commandLine;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"0", "game.exe", ""},
        {"10", "game.exe", ""},
        {"1", "game.exe", "language 1 (Russian) has no fonts: the folder fonts/LANG1 is missing"},
        {"257", "game.exe", "language 1 (Russian) has no fonts: the folder fonts/LANG1 is missing"},
        {"14", "game.exe", "language 14 has no fonts: the folder fonts/LANG14 is missing"},
        {"1", "game.exe -editor", ""},
        {"1", "game.exe -decipher", ""},
    };
    BuildFileIndex(m_dir.Path().string());
    for (const Case& c : cases) {
        Reset();
        ASSERT_TRUE(platform::WritePrivateProfileString("Game", "Language", c.language, Path("game.ini")));
        platform::ScopedLogCapture log;
        LocStartUp(c.commandLine, m_options);
        const std::string text = log.Text();
        size_t fontLines = 0;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            fontLines += line.find("fonts/LANG") != std::string::npos;
        if (*c.warning) {
            EXPECT_EQ(fontLines, 1u) << c.language << " " << c.commandLine << ": " << text;
            EXPECT_NE(text.find(c.warning), std::string::npos) << text;
            EXPECT_NE(text.find(m_dir.Path().string()), std::string::npos) << "the data folder is named: " << text;
        } else {
            EXPECT_EQ(fontLines, 0u) << c.language << " " << c.commandLine << ": " << text;
        }
    }
    FreeFileIndex();
}

// A game start in a language whose column is empty or mostly empty says in one line how many
// texts fall back to English; a column translated at least half way, English, the editor and
// the tools say nothing.
TEST_F(LocToolsTest, StartSaysHowManyTextsOfAMostlyEmptyColumnAreShownInEnglish)
{
    Add("One", "screen_01_msg", {"One", "ru One"});
    Add("Two", "screen_01_msg", {"Two", "ru Two"});
    Add("Three", "screen_01_msg", {"Three", "", "de Three"});
    Add("Four", "screen_01_msg", {"Four"});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook(Path("loc.xml")));
    struct Case {
        const char* language;
        const char* commandLine;
        std::string line; // "" for none
    };
    const std::string workbook = Path("loc.xml");
    const Case cases[] = {
        {"1", "game.exe", ""}, // two of four
        {"2", "game.exe", "Texts: language 2 (German) is translated for 1 of the 4 texts of " + workbook +
                              ": 3 are shown in English.\n"},
        {"7", "game.exe", "Texts: language 7 (Spanish) is translated for 0 of the 4 texts of " + workbook +
                              ": 4 are shown in English.\n"},
        {"0", "game.exe", ""},
        {"7", "game.exe -editor", ""},
        {"7", "game.exe -showdup", ""},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_TRUE(platform::WritePrivateProfileString("Game", "Language", c.language, Path("game.ini")));
        platform::ScopedLogCapture log;
        LocStartUp(c.commandLine, m_options);
        const std::string text = log.Text();
        if (!c.line.empty())
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("shown in English"), std::string::npos) << c.language << " " << c.commandLine << ": " << text;
    }
}

// -import says in one line what it did; a workbook from before the translation (the export
// of the day before, imported again) empties the translations it lacks only after keeping
// the loc.xml that held them under a name of its own, which it names.
TEST_F(LocToolsTest, ImportSaysWhatItDidAndKeepsTheLocXmlAStaleWorkbookEmpties)
{
    const std::string data = m_dir.Path().string();
    WriteLocXml({"One", "Two", "Three"});
    // The stale workbook: the export before the translation, Russian empty.
    for (const char* key : {"One", "Two", "Three"})
        Add(key, "screen_01_msg", {key});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook(Path("stale.xml")));
    Reset();
    // The translated workbook: every text, one of them changed.
    for (const char* key : {"One", "Two", "Three"})
        Add(key, "screen_01_msg", {key, std::string(key) == "Two" ? "\xC4" : "ru " + std::string(key)});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook(Path("loc_rus.xml")));
    Reset();

    std::string out, err;
    ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "Imported " + data + "/loc_rus.xml: 3 rows read, 3 texts set, 1 changed, 0 emptied, 0 rows passed over.\n");
    EXPECT_EQ(err, "");
    const std::string translated = gvtest::ReadFile(m_dir / "loc.xml");
    // A workbook the others may not read: neither may they its copy.
    ASSERT_EQ(::chmod((m_dir / "loc.xml").c_str(), 0640), 0);

    fs::copy_file(m_dir / "stale.xml", m_dir / "loc_rus.xml", fs::copy_options::overwrite_existing);
    Reset();
    ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "Imported " + data + "/loc_rus.xml: 3 rows read, 0 texts set, 3 changed, 3 emptied, 0 rows passed over.\n");
    const std::string said = "loctool: 3 texts that held a translation have an empty Russian cell in " + data +
                             "/loc_rus.xml and lost it (the first: \"One\"); the previous loc.xml is kept as ";
    ASSERT_EQ(err.rfind(said, 0), 0u) << err;
    const std::string kept = err.substr(said.size(), err.size() - said.size() - 1);
    EXPECT_EQ(fs::path(kept).parent_path(), m_dir.Path());
    EXPECT_EQ(fs::path(kept).filename().string().rfind("loc_before_import_", 0), 0u) << kept;
    EXPECT_EQ(gvtest::ReadFile(kept), translated);
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the copy takes the workbook's mode";
    ASSERT_EQ(::stat((m_dir / "loc.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the workbook keeps its mode";

    // Again: nothing more to empty, no copy more; a third stale import never writes over the copy.
    Reset();
    ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "Imported " + data + "/loc_rus.xml: 3 rows read, 0 texts set, 0 changed, 0 emptied, 0 rows passed over.\n");
    EXPECT_EQ(err, "");
    size_t copies = 0;
    for (const auto& f : fs::directory_iterator(m_dir.Path()))
        copies += f.path().filename().string().rfind("loc_before_import_", 0) == 0;
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(gvtest::ReadFile(kept), translated);
}

namespace {

// A row of a translated workbook as a spreadsheet program saves it: the key (scrambled, as the
// workbook keeps it), its English, its Russian, the section in column R. `mergeDown` merges
// the key cell over that many rows below; such a row (`keyCovered`) is written without its
// key cell.
struct BookRow {
    std::string key, russian;
    int mergeDown = 0;
    bool keyCovered = false;
};

std::string TranslatedWorkbook(const std::vector<BookRow>& rows)
{
    const auto cell = [](const std::string& text, const std::string& attrs = "") {
        return "<Cell" + attrs + "><Data ss:Type=\"String\">" + text + "</Data></Cell>";
    };
    std::string s = "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Worksheet ss:Name=\"LocKit\"><Table>"
                    "<Row>" + cell("GAME KEY (DONT EDIT)") + cell("ENGLISH") + cell("RUSSIAN") + "</Row>";
    for (const BookRow& r : rows) {
        s += "<Row>";
        if (!r.keyCovered)
            s += cell(LocScrambleKey(r.key),
                      r.mergeDown > 0 ? " ss:MergeDown=\"" + std::to_string(r.mergeDown) + "\"" : std::string());
        s += cell(r.key) + cell(r.russian) + cell("screen_01_msg", " ss:Index=\"18\"") + "</Row>";
    }
    return s + "</Table></Worksheet></Workbook>\n";
}

// The Russian of the texts of loc.xml, in the table's order.
std::vector<std::string> RussianOfLocXml(const std::string& data)
{
    gLocTable.entries.clear();
    gLocTable.workbookFormat = 3;
    EXPECT_TRUE(LoadLocWorkbook(data + "/loc.xml"));
    std::vector<std::string> russian;
    for (const TLocEntry& e : gLocTable.entries)
        russian.push_back(e[kLocColRussian]);
    return russian;
}

} // namespace

// What -import counts and says: a text is set by a cell that holds a translation (an empty cell
// sets none), and a row whose key cell a key merged down from a row above covers reaches no
// text: it is counted among the rows passed over and named in a line of its own.
TEST_F(LocToolsTest, ImportCountsTheTextsCellsGaveAndTheRowsUnderAMergedKey)
{
    const std::string data = m_dir.Path().string();
    const struct {
        const char* what;
        std::vector<BookRow> rows;
        std::string said;        // after "Imported DATA/loc_rus.xml: "
        std::string complaint;   // on stderr, after "loctool: "; "" for none
        std::vector<std::string> russian; // of One, Two, Three, Four afterwards
    } cases[] = {
        {"one cell of four filled",
         {{"One", "ru One"}, {"Two", ""}, {"Three", ""}, {"Four", ""}},
         "4 rows read, 1 text set, 1 changed, 0 emptied, 0 rows passed over.",
         "",
         {"ru One", "", "", ""}},
        {"every cell filled",
         {{"One", "ru One"}, {"Two", "ru Two"}, {"Three", "ru Three"}, {"Four", "ru Four"}},
         "4 rows read, 4 texts set, 4 changed, 0 emptied, 0 rows passed over.",
         "",
         {"ru One", "ru Two", "ru Three", "ru Four"}},
        {"a key cell merged down over the next row",
         {{"One", "ru One"}, {"Two", "ru Two", 1}, {"Three", "ru Three", 0, true}, {"Four", "ru Four"}},
         "3 rows read, 3 texts set, 3 changed, 0 emptied, 1 row passed over.",
         "1 row of " + data + "/loc_rus.xml lies under a key cell merged down over column A, so its Russian is not "
         "taken; the first: row 4, under \"Two\" of row 3",
         {"ru One", "ru Two", "", "ru Four"}},
        {"a key cell merged down over two rows",
         {{"One", "ru One", 2}, {"Two", "ru Two", 0, true}, {"Three", "", 0, true}, {"Four", "ru Four"}},
         "2 rows read, 2 texts set, 2 changed, 0 emptied, 2 rows passed over.",
         "2 rows of " + data + "/loc_rus.xml lie under a key cell merged down over column A, so their Russian is "
         "not taken; the first: row 3, under \"One\" of row 2",
         {"ru One", "", "", "ru Four"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        for (const char* key : {"One", "Two", "Three", "Four"})
            Add(key, "screen_01_msg", {key});
        gLocTable.workbookFormat = 3;
        ASSERT_TRUE(ExportWorkbook(Path("loc.xml")));
        gvtest::WriteFile(m_dir / "loc_rus.xml", TranslatedWorkbook(c.rows));
        Reset();
        std::string out, err;
        ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
        EXPECT_EQ(out, "Imported " + data + "/loc_rus.xml: " + c.said + "\n");
        EXPECT_EQ(err, c.complaint.empty() ? "" : "loctool: " + c.complaint + "\n");
        EXPECT_EQ(RussianOfLocXml(data), c.russian);
    }
}

// The copy of loc.xml a stale workbook makes -import keep: a write of loc.xml that fails (a
// full disk) says why and names the copy; importing again keeps no second copy of the same
// loc.xml but names the first, and so does an import after the copy was put back.
TEST_F(LocToolsTest, ImportKeepsOneCopyOfALocXmlAndNamesItWhenTheWriteFails)
{
    const std::string data = m_dir.Path().string();
    for (const char* key : {"One", "Two", "Three"})
        Add(key, "screen_01_msg", {key, std::string(key) == "Three" ? "" : "ru " + std::string(key)});
    gLocTable.workbookFormat = 3;
    ASSERT_TRUE(ExportWorkbook(Path("loc.xml")));
    Reset();
    const std::string translated = gvtest::ReadFile(m_dir / "loc.xml");
    // A stale workbook: the two translations gone, a long one for the third, so the new
    // loc.xml is larger than the old and its copy.
    gvtest::WriteFile(m_dir / "loc_rus.xml",
                      TranslatedWorkbook({{"One", ""}, {"Two", ""}, {"Three", std::string(400, 'r')}}));
    const auto copies = [&] {
        std::vector<std::string> names;
        for (const std::string& name : gvtest::ListFolder(m_dir.Path()))
            if (name.rfind("loc_before_import_", 0) == 0)
                names.push_back(data + "/" + name);
        return names;
    };

    std::string out, err, kept;
    {
        // Room for the copy, none for the new loc.xml.
        gvtest::ScopedFullDisk full(translated.size());
        ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 1) << err;
    }
    ASSERT_EQ(copies().size(), 1u);
    kept = copies().front();
    EXPECT_EQ(gvtest::ReadFile(kept), translated);
    EXPECT_EQ(gvtest::ReadFile(m_dir / "loc.xml"), translated);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "loctool: Cannot write " + data + "/loc.xml: File too large; it is left as it was, and so is its "
                   "copy " + kept + ".\n");

    {
        gvtest::ScopedFullDisk full(translated.size());
        ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 1) << err;
    }
    EXPECT_EQ(copies(), std::vector<std::string>{kept});
    EXPECT_EQ(err, "loctool: Cannot write " + data + "/loc.xml: File too large; it is left as it was, and so is its "
                   "copy " + kept + ", kept by an earlier import.\n");

    const std::string lost = "loctool: 2 texts that held a translation have an empty Russian cell in " + data +
                             "/loc_rus.xml and lost it (the first: \"One\"); the previous loc.xml is kept as " + kept +
                             ", a copy an earlier import made of it\n";
    ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
    EXPECT_EQ(out, "Imported " + data + "/loc_rus.xml: 3 rows read, 1 text set, 3 changed, 2 emptied, 0 rows passed over.\n");
    EXPECT_EQ(err, lost);
    EXPECT_EQ(copies(), std::vector<std::string>{kept});

    // The copy put back to undo the import, and the same workbook imported again.
    fs::copy_file(kept, m_dir / "loc.xml", fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunLocTool({"--data", data, "-import"}, &out, &err), 0) << err;
    EXPECT_EQ(err, lost);
    EXPECT_EQ(copies(), std::vector<std::string>{kept});
    EXPECT_EQ(gvtest::ReadFile(kept), translated);
}
