/*
 * Checks which texts the scan files from sources, layouts and phrase files, and under which
 * section. Each test writes small files into a temporary folder or calls AddScannedText directly,
 * runs a scan function, and then reads the rows left in the global gLocTable. The rows are checked
 * by column number: 0 is the key, 1 the English text, 17 the section, 18 a note such as a
 * picture's path, and 19 the mark the scan sets. Source snippets are built from the split names
 * below, and the data folder has to be announced before a scan and withdrawn after it.
 */
#include "LocFixture.h"
#include "tests/support/TestSupport.h"

#include "files/FileIndex.h"
#include "localisation/LocScan.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Source forms are assembled so this file holds none of them whole.
const std::string kString = std::string("LOC_GET_") + "STRING";
const std::string kHoItem = std::string("LOC_GET_") + "HOITEM";
const std::string kHoPicItem = std::string("LOC_GET_") + "HOPICITEM";
const std::string kPicItem = std::string("LOC_GET_") + "PICITEM";
const std::string kScrString = std::string("LOC_GET_") + "SCRSTRING";
const std::string kGet = std::string("Loc.") + "Get(";
const std::string kLine = std::string("Li") + "ne(";
// This is only the start of a field name: joined with "WhenNothing" it gives the longer field
// .lineWhenNothing, so one constant serves a whole family of row fields.
const std::string kLineField = std::string(".li") + "ne";
} // namespace

// Adds a private data folder to the table reset of LocFixture. The scan's data folder and the file
// index are global like the table, so both are put back after each test and cannot point into a
// temporary folder that is gone.
class LocScanTest : public LocFixture {
protected:
    void SetUp() override
    {
        // The table is emptied first; the folder must exist before its path is handed to the scan,
        // and m_data has no value until this point.
        LocFixture::SetUp();
        m_data = m_dir.Path() / "data";
        fs::create_directories(m_data);
        LocSetScanDataFolder(m_data.string() + "/");
    }
    void TearDown() override
    {
        // Only SourceForms calls BuildFileIndex itself, but freeing the index here covers the
        // other tests too and keeps its paths from reaching the next one.
        FreeFileIndex();
        LocSetScanDataFolder({});
        LocFixture::TearDown();
    }
    void Write(const fs::path& p, const std::string& text)
    {
        // Tests name files several folders deep, so the parents are made first; folders that
        // already exist are no error.
        fs::create_directories(p.parent_path());
        gvtest::WriteFile(p, text);
    }
    // Compares keys byte for byte, unlike the loose matching of the lookups, so a test sees the
    // exact spelling that was filed. It gives the first such row, or null when there is none,
    // which is why callers assert before they dereference. The pointer lasts only until the table
    // changes.
    const TLocEntry* Find(const std::string& key) const
    {
        for (const TLocEntry& e : gLocTable.entries)
            if (e[0] == key)
                return &e;
        return nullptr;
    }
    gvtest::TempDir m_dir;
    fs::path m_data;
};

TEST_F(LocScanTest, AddScannedTextFilesOrTakesOver)
{
    Add("Hello there", "screen_01_msg", {"Hello there", "Privet"});
    // The outer blanks go and the line break becomes one space, leaving "hello there". That
    // matches the held "Hello there" loosely, so the row is taken over: key and translations stay,
    // while section, note and mark are set anew.
    AddScannedText("  hello\r\nthere  ", "", "note");
    ASSERT_EQ(gLocTable.entries.size(), 1u);
    EXPECT_EQ(gLocTable.entries[0][17], "");  // moved into the common section
    EXPECT_EQ(gLocTable.entries[0][0], "Hello there");
    EXPECT_EQ(gLocTable.entries[0][2], "Privet");
    EXPECT_EQ(gLocTable.entries[0][18], "note");
    EXPECT_EQ(gLocTable.entries[0][19], "C");
    AddScannedText("Hello there", "screen_01_msg", {});
    AddScannedText("Hello, there", "screen_02_msg", {});
    // A text of blanks alone files nothing, so the three calls after the first add two rows to the
    // one held.
    AddScannedText("   ", "x", {});
    // The entry now sits in the common section, which a scene section does not fit; two
    // scene texts of different sections that match loosely stay two entries.
    ASSERT_EQ(gLocTable.entries.size(), 3u);
    EXPECT_EQ(gLocTable.entries[1][17], "screen_01_msg");
    EXPECT_EQ(gLocTable.entries[2][0], "Hello, there");
    // A new row carries its text twice, as the key and as the English column.
    EXPECT_EQ(gLocTable.entries[2][1], "Hello, there");
    EXPECT_EQ(gLocTable.entries[2][17], "screen_02_msg");
}

TEST_F(LocScanTest, SourceForms)
{
    const fs::path src = m_dir.Path() / "src";
    // One function for each source form, so a failure points to its form. The forms differ in
    // where the section comes from: the file's name, the scene named by the marker in the first
    // line, the fixed inventory, an argument, or the empty common section.
    Write(src / "scenes" / "Screen_48H1.cpp",
          "//#*#screen_48h1\n"
          "void A() { Say(" + kString + "(\"A line\")); }\n"
          "void B() { Say(" + kString + "(\n \"Next line\")); }\n"
          "void C() { Say(" + kString + "(\"Two\nlines\")); }\n"
          "void D() { Say(" + kString + "(\"Back\\\"slash\")); }\n"
          "void E() { x = " + kHoItem + "(\"Not in a call\"); }\n"
          "void F() { AddHiddenObject(\"rope_w\", " + kHoItem + "(\"Rope\")); }\n"
          "void G() { " + kHoPicItem + "(\"lamp_w\", \"Lamp\"); }\n"
          "void H() { " + kPicItem + "(\"key_w\", \"Key\"); }\n"
          "void I() { " + kScrString + "(\"credits\",\n \"Thanks\"); }\n"
          "void J() { " + kGet + "\"Common text\"); }\n");
    // The next four files probe which names are read. Of these only the backup may add a row,
    // although the object file's name holds ".cpp" as well.
    Write(src / ".hidden" / "Skip.cpp", kString + "(\"Hidden\")\n");
    Write(src / "Notes.txt", kString + "(\"Not a source\")\n");
    // The length of 6 keeps the two zero bytes, at which a plain C string would end. The literal
    // is split after \x7f because the E of "ELF" would otherwise be read as another hexadecimal
    // digit.
    Write(src / "build" / "Screen_01.cpp.o", std::string("\x7f" "ELF\0\0", 6) + kString + "(\"Object\")\n");
    Write(src / "Old.CPP.bak", kString + "(\"Backup\")\n");
    // A picture of the hidden-object scene's folder and of the inventory.
    Write(m_data / "screen" / "screen_48h1" / "layout.xml",
          "<WidgetLayout version=\"1\"><Widget name=\"rope_w\"><Image value=\"screen\\screen_48h1\\rope\"/></Widget>"
          "<Widget name=\"lamp_w\"><Image value=\"screen\\screen_48h1\\lamp\"/></Widget></WidgetLayout>");
    // Of the three pictures the layouts name, only this one exists. Its note can therefore end in
    // the real ".png", while lamp and key are noted with ".jpg".
    Write(m_data / "screen" / "screen_48h1" / "rope.png", "png");
    // The layout lies one folder below inventory, so the widget is found only if subfolders are
    // searched too.
    Write(m_data / "screen" / "inventory" / "sub" / "layout.xml",
          "<WidgetLayout version=\"1\"><Widget name=\"key_w\"><Image value=\"screen\\inventory\\key\"/></Widget></WidgetLayout>");
    // The index has to be built after the layouts and the picture are written, or it would not
    // list them.
    BuildFileIndex(m_data.string());

    ScanSourceFolder(src.string());
    const std::string base = "screen_48h1";
    ASSERT_NE(Find("A line"), nullptr);
    EXPECT_EQ((*Find("A line"))[17], base + "_msg");
    // A call wrapped before its text is read as the call it is.
    ASSERT_NE(Find("Next line"), nullptr);
    EXPECT_EQ((*Find("Next line"))[17], base + "_msg");
    ASSERT_NE(Find("Two lines"), nullptr);
    EXPECT_NE(Find("Back\\"), nullptr);
    // The form stands in an assignment and not among a call's arguments, so it files nothing. The
    // message dereferences Find only when the check fails, and then the row exists.
    EXPECT_EQ(Find("Not in a call"), nullptr) << (*Find("Not in a call"))[17];
    ASSERT_NE(Find("Rope"), nullptr);
    EXPECT_EQ((*Find("Rope"))[17], base);
    // The path is found through the widget: "rope_w" is looked up in the layout, its Image value
    // screen\screen_48h1\rope gets forward slashes, and the extension of the file on disk is
    // added.
    EXPECT_EQ((*Find("Rope"))[18], "screen/screen_48h1/rope.png");
    ASSERT_NE(Find("Lamp"), nullptr);
    EXPECT_EQ((*Find("Lamp"))[17], "screen_48h1");
    EXPECT_EQ((*Find("Lamp"))[18], "screen/screen_48h1/lamp.jpg");
    ASSERT_NE(Find("Key"), nullptr);
    EXPECT_EQ((*Find("Key"))[17], "inventory");
    EXPECT_EQ((*Find("Key"))[18], "screen/inventory/key.jpg");
    ASSERT_NE(Find("Thanks"), nullptr);
    // This form names its section itself, in the first argument, and no "_msg" is added to it.
    EXPECT_EQ((*Find("Thanks"))[17], "credits");
    ASSERT_NE(Find("Common text"), nullptr);
    EXPECT_EQ((*Find("Common text"))[17], "");
    EXPECT_EQ(Find("Hidden"), nullptr);
    EXPECT_EQ(Find("Not a source"), nullptr);
    EXPECT_EQ(Find("Object"), nullptr);
    ASSERT_NE(Find("Backup"), nullptr); // any name holding ".cpp" is a source
    EXPECT_EQ((*Find("Backup"))[17], "old_msg");
}

TEST_F(LocScanTest, FolderBaseAppliesOnlyToPictureItems)
{
    const fs::path src = m_dir.Path() / "src";
    // The marker names screen_48h1 while the file and the base passed below say screen_48, so each
    // row shows which of the two it used. The marker's line ends in \r\n, and the \r must not
    // become part of the section. The last form stands in no call and files nothing, which leaves
    // two rows.
    Write(src / "Screen_48.cpp", "//#*#screen_48h1\r\n" + kHoPicItem + "(\"w\", \"Cup\");\n" + kString + "(\"Hi\");\n" +
                                    kHoItem + "(\"x\");\n");
    ScanSourceFile((src / "Screen_48.cpp").string(), "screen_48");
    ASSERT_EQ(gLocTable.entries.size(), 2u);
    EXPECT_EQ((*Find("Cup"))[17], "screen_48h1");
    EXPECT_EQ((*Find("Hi"))[17], "screen_48_msg");
}

// Scene lines reach the lookup through the scene base, with no lookup form in the source:
// a literal handed to its Line, and the line fields of its rows.
TEST_F(LocScanTest, SceneLinesAndRowLineFields)
{
    const fs::path src = m_dir.Path() / "src";
    // Rows A to E mix texts with near misses. Fields such as .spot and .sound hold identifiers,
    // VoiceLine only ends like the lookup, .linear only begins like a line field, and an
    // assignment or a comparison is no initializer. Neighbouring literals are joined, so "Long "
    // and "line." make one key.
    Write(src / "Screen_16.cpp",
          "const std::vector<TUseSpot> kUses = {\n"
          "    {.spot = \"Target_use_scraper\",\n"
          "     .item = kScraper,\n"
          "     .sound = \"SE_s16_scraper\",\n"
          "     .animation = \"use_scraper\",\n"
          "     " + kLineField + "WhenNothing = \"I'd better find a tool.\"},\n"
          "    {.spot = \"b\", " + kLineField + "WhenOther =\n        \"Not this one, \" \"it is too small.\"},\n"
          "};\n"
          "void A() { Say(" + kLine + "\"Said here.\")); }\n"
          "void B() { Say(scene." + kLine + "\n    \"Long \"\n    \"line.\")); }\n"
          "void C() { Say(" + kLine + "english)); Say(Voice" + kLine + "\"Not a scene line\")); }\n"
          "void D() { T t{.linear = \"Not a line field\"}; t" + kLineField + "X = \"Not an initializer\"; }\n"
          "void E() { if (row" + kLineField + " == \"Compared\") {} }\n");
    ScanSourceFolder(src.string());
    std::vector<std::string> keys;
    for (const TLocEntry& e : gLocTable.entries) {
        keys.push_back(e[0]);
        EXPECT_EQ(e[17], "screen_16_msg") << e[0];
        EXPECT_EQ(e[19], "C") << e[0];
    }
    // Sorting frees the expectation from the order in which the scan files rows; comparing the
    // whole list also catches a text too many.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"I'd better find a tool.", "Long line.",
                                              "Not this one, it is too small.", "Said here."}));
}

TEST_F(LocScanTest, LayoutsAndPhraseFiles)
{
    // The accented letter is written as the UTF-8 bytes C3 A9 and must be filed as the single byte
    // E9 of code page 1252. The nested widget's text and the Text without a value are not filed.
    Write(m_data / "screen" / "Screen_01" / "layout.xml",
          "<?xml version=\"1.0\"?><WidgetLayout version=\"1\">"
          "<Widget name=\"a\"><Text value=\"Caf\xC3\xA9\"/></Widget>"
          "<Widget name=\"b\"><Widget name=\"nested\"><Text value=\"Nested\"/></Widget></Widget>"
          "<Widget name=\"c\"><Text/></Widget></WidgetLayout>");
    // A layout that cannot be parsed must not stop the scan: the files after it are still expected
    // to give their rows.
    Write(m_data / "screen" / "Screen_01" / "broken.xml", "<WidgetLayout><Widget");
    Write(m_data / "screen" / "trailer_01_1" / "TEXT", "0\nFirst phrase\r\n1\n2\n3\nSecond phrase\n7\n");
    Write(m_data / "screen" / "trailers" / "deep" / "text", "x\nDeep\n");
    Write(m_data / "screen" / "trailer_02" / "Text.txt", "x\nNot a phrase file\n");
    ScanScreenFolder((m_data / "screen").string() + "/");
    ASSERT_NE(Find("Caf\xE9"), nullptr);
    EXPECT_EQ((*Find("Caf\xE9"))[17], "screen_01_layout");
    EXPECT_EQ(Find("Nested"), nullptr);
    ASSERT_NE(Find("First phrase"), nullptr);
    EXPECT_EQ((*Find("First phrase"))[17], "trailer_trailer_01_1");
    ASSERT_NE(Find("Second phrase"), nullptr);
    EXPECT_EQ(Find("3"), nullptr);
    // The section is "trailer_" followed by the folders below screen joined with underscores, so
    // trailers/deep gives trailer_trailers_deep.
    EXPECT_EQ((*Find("Deep"))[17], "trailer_trailers_deep");
    EXPECT_EQ(Find("Not a phrase file"), nullptr);
    // A path outside the screen folder has no scene to name and gives the common section; below it
    // the scene's folder is put in lower case, with "_layout" added.
    EXPECT_EQ(LocLayoutSection("layouts\\menu.xml"), "");
    EXPECT_EQ(LocLayoutSection("Screen\\GameMenu\\layout.xml"), "gamemenu_layout");
}

TEST_F(LocScanTest, SixLinePhraseFileGivesLinesTwoAndSix)
{
    Write(m_data / "screen" / "trailer_05" / "text", "line1\nline2\nline3\nline4\nline5\nline6\n");
    ScanScreenFolder((m_data / "screen").string() + "/");
    std::vector<std::string> keys;
    for (const TLocEntry& e : gLocTable.entries) {
        keys.push_back(e[0]);
        EXPECT_EQ(e[17], "trailer_trailer_05") << e[0];
    }
    // The list is not sorted here: the phrases must be filed in the order of the file.
    EXPECT_EQ(keys, (std::vector<std::string>{"line2", "line6"}));
}

TEST_F(LocScanTest, UnusedEntriesAreRemovedWhateverTheirTranslations)
{
    Add("Gone", "a", {"Gone", "Ushel", "Weg"});
    Add("Stays", "a", {"Stays"});
    // The order matters: the marks are cleared, the scan marks what it meets again, and only then
    // are unmarked rows removed. "Gone" has two translations and is dropped all the same, because
    // nothing scanned it.
    LocClearUsageMarks();
    AddScannedText("Stays", "a", {});
    LocRemoveUnusedEntries();
    ASSERT_EQ(gLocTable.entries.size(), 1u);
    EXPECT_EQ(gLocTable.entries[0][0], "Stays");
    EXPECT_EQ(LocGet("Gone", "a"), "Gone");
}

// The forms the game's own sources hand texts in besides the macros: lookups called with a
// literal, a condition or a named constant; rows of tables whose field a lookup is handed;
// lists of rows; bindings over a table; a function that hands its parameter to a lookup.
TEST_F(LocScanTest, GameSourceForms)
{
    const std::string line = std::string("Li") + "ne(";
    const std::string inv = std::string("LocGet") + "Inventory(";
    const std::string common = std::string("LocGet") + "Common(";
    const std::string msg = std::string("LocGet") + "String(";
    const std::string file = std::string("LocGet") + "FileString(";
    const fs::path src = m_dir.Path() / "src";
    // The row types and the lookups of their fields live in a shared base.
    Write(src / "common" / "Base.h",
          "struct TFind { const char* displayName; const char* widget; };\n"
          "struct TList { std::vector<TFind> pool; const char* rewardName = \"\"; };\n");
    // These two functions make the fields texts: displayName of a TFind goes to a file lookup and
    // rewardName of a TList to the inventory. A row's text is filed for the file that holds the
    // row, so "Bell" lands in screen_30 and not in base.
    Write(src / "common" / "Base.cpp",
          "void Add(const TFind& e) { " + file + "source, e.displayName); }\n"
          "void Reward(const TList& l) { " + inv + "l.rewardName); }\n");
    Write(src / "scenes" / "Screen_30.h", "static constexpr const char* kHeaderLine = \"From the header.\";\n");
    // Only what reaches a lookup may be filed. From kCries that is the second field, so "a1" and
    // "a2" stay out; from the pair it is the binding said; from AddItem the third argument. TOther
    // also has a displayName, but no lookup is handed one of that type. The escape \x92 is still
    // four characters in the written source and must be filed as one byte.
    Write(src / "scenes" / "Screen_30.cpp",
          "// Say(" + line + "\"A comment\"));\n"
          "struct TOther { const char* displayName; };\n"
          "struct TCry { const char* animation; const char* line; int n; };\n"
          "constexpr TCry kCries[2] = {\n"
          "    {\"a1\", \"First cry.\", 1},\n"
          "    {\"a2\", \"Second \" /* joined */ \"cry.\", 2},\n"
          "};\n"
          "constexpr const char* kNamed = \"Named line.\";\n"
          "void AddItem(int zoom, const char* widget, const char* name) { " + inv + "name); }\n"
          "void A() { Say(" + line + "flag ? \"Yes \\x92 here.\" : \"No.\")); Say(" + line + "kNamed));\n"
          "  Say(" + line + "kHeaderLine)); Say(" + line + "kCries[i].line)); AddItem(1, \"w\", \"Zoom Key\");\n"
          "  const std::pair<bool, const char*> tests[] = {{a, \"Pair line.\"}};\n"
          "  for (const auto& [present, said] : tests) Say(" + line + "said));\n"
          "  " + common + "\"Shared text\"); " + msg + "\"Menu.cpp\", \"Menu text\");\n"
          "  TOther o{\"Not a name\"}; }\n"
          "const TList kList = {.pool = {{\"Bell\", \"i_bell\"}, {\"Shell\", \"i_shell\"}}, .rewardName = \"Medal\"};\n");
    // Code that only exercises the game hands lookups texts of its own.
    Write(src / "tests" / "Screen_30Test.cpp", common + "\"Bell\");\n");
    ScanSourceFolder(src.string());
    std::vector<std::string> found;
    for (const TLocEntry& e : gLocTable.entries)
        found.push_back(e[17] + ": " + e[0]);
    std::sort(found.begin(), found.end());
    // A text from the tests folder would show up here as ": Bell", beside the "screen_30: Bell"
    // that comes from the table.
    EXPECT_EQ(found, (std::vector<std::string>{
                         ": Shared text", "inventory: Medal", "inventory: Zoom Key", "menu_msg: Menu text",
                         "screen_30: Bell", "screen_30: Shell", "screen_30_msg: First cry.",
                         "screen_30_msg: From the header.", "screen_30_msg: Named line.", "screen_30_msg: No.",
                         "screen_30_msg: Pair line.", "screen_30_msg: Second cry.", "screen_30_msg: Yes \x92 here."}));
}

// What the scan must not take for a text: a lookup's name that is no call (in a literal, in a
// comment, a member of another class), a literal that is another call's argument, a name
// that only looks like a loop's binding, a parameter that is no text. Each case is a source
// file of its own; `filed` lists what it must file ("section: text"), nothing else.
TEST_F(LocScanTest, CodeThatIsNoTextIsNotFiled)
{
    const std::string inv = std::string("LocGet") + "Inventory(";
    const std::string common = std::string("LocGet") + "CommonString(";
    const std::string file = std::string("LocGet") + "FileString(";
    struct Case {
        const char* name;
        std::string source;
        std::vector<std::string> filed;
    };
    // Several cases pair a real text with its near miss, so a scan that files nothing fails as
    // well. In the one with kLines, both rows of the table are filed because the index is not
    // known, while "0xffffffff" follows the form's closing bracket and belongs to ShowText. In the
    // last, "display." inside a literal must not be taken for the binding display.
    const Case cases[] = {
        {"a form inside a literal",
         "void A() { Log(\"write " + kString + "(\\\"x\\\") to look a line up\"); }\n", {}},
        {"a form in a comment",
         "// Say(" + kString + "(\"Commented out\"));\n/* " + kGet + "\"Old\"); */\nvoid A() {}\n", {}},
        {"a lookup's name in a literal, code after it",
         "struct TAccess { std::string Get(const std::string& text) const { return " + common + "text); } };\n"
         "const std::string kGet = std::string(\"Loc.\") + \"Get(\";\nint Count() { return 1; }\n", {}},
        {"a found wrapper called as another object's member",
         "void AddItem(int zoom, const char* name) { " + inv + "name); }\n"
         "void A() { AddItem(1, \"Zoom Key\"); settings.AddItem(2, \"Not an item\"); p->AddItem(3, \"Nor this\"); }\n",
         {"inventory: Zoom Key"}},
        {"a wrapper whose parameter is no text",
         "void Show(const TSpot& spot) { Say(" + kLine + "spot)); }\nvoid A() { Show(TSpot{\"Target_zoom_1\"}); }\n",
         {}},
        {"a literal after the form's argument",
         "const char* const kLines[2] = {\"Nothing here.\", \"Nothing there.\"};\n"
         "void A() { ShowText(" + kString + "(kLines[i]), \"0xffffffff\"); }\n",
         {"case_msg: Nothing here.", "case_msg: Nothing there."}},
        {"a loop's binding and a parameter of the same name",
         "const std::pair<const char*, int> kSpots[] = {{\"Target_Back\", 5}, {\"z1_Target_use_key\", 2}};\n"
         "void A() { for (const auto& [name, kind] : kSpots) AddTargetObject(name, kind); }\n"
         "void Give(const char* name) { " + inv + "name); }\nvoid B() { Give(\"Lamp\"); }\n",
         {"inventory: Lamp"}},
        {"a binding's name as a word of a literal",
         "const std::pair<const char*, const char*> kItems[] = {{\"Bell\", \"i_bell\"}, {\"Drum\", \"i_drum\"}};\n"
         "void A() { for (const auto& [display, widget] : kItems)\n"
         "    AddHiddenObject(" + file + "\"Case.cpp\", display), widget); }\n"
         "void B() { Say(" + kLine + "\"Put them on \" \"display.\")); }\n",
         {"case: Bell", "case: Drum", "case_msg: Put them on display."}},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole loop, so each case clears the rows of the one before. A
        // folder of its own does the same for the files, since ScanSourceFolder reads a whole
        // folder.
        Reset();
        const fs::path src = m_dir.Path() / "cases" / c.name;
        Write(src / "Case.cpp", c.source);
        ScanSourceFolder(src.string());
        std::vector<std::string> filed;
        for (const TLocEntry& e : gLocTable.entries)
            filed.push_back(e[17] + ": " + e[0]);
        // The rows are compared in sorted order, so a new case has to list its `filed` texts
        // sorted too.
        std::sort(filed.begin(), filed.end());
        EXPECT_EQ(filed, c.filed) << c.name;
    }
}
