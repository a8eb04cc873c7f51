#include "LocFixture.h"
#include "platform/Log.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sys/stat.h>

TEST(LocTextsMatchTest, LooseComparison)
{
    struct Case {
        const char* a;
        const char* b;
        bool match;
    };
    const Case cases[] = {
        {"Hello, world!", "hello world", true},
        {"HELLO-WORLD", "hello world", false},
        {"Where is the key ?", "where is the key?", true},
        {"...!?", "", true},
        {"", "", true},
        {"a(1)+b=c_d", "A (1) + B = C _ D", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"caf\xe9", "cafe", false},   // bytes above 127 never count
        {"caf\xe9", "caf", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocTextsMatch(c.a, c.b), c.match) << c.a << " | " << c.b;
        EXPECT_EQ(LocTextsMatch(c.b, c.a), c.match) << c.b << " | " << c.a;
    }
}

TEST(LocSourceBaseNameTest, BaseNames)
{
    EXPECT_EQ(LocSourceBaseName("d:\\work\\game\\Screen_08H1.cpp"), "screen_08h1");
    EXPECT_EQ(LocSourceBaseName("/work/game/scenes/opening/Screen_01.cpp"), "screen_01");
    EXPECT_EQ(LocSourceBaseName("noext"), "");
    EXPECT_EQ(LocSourceBaseName("dir.d/My.Screen.cpp"), "myscreen");
    EXPECT_EQ(LocSourceBaseName("Screen_16.cpp"), "screen_16");
}

class LocLookupTest : public LocFixture {};

TEST_F(LocLookupTest, LocGetPrefersTheSectionThenAnySection)
{
    Add("Open the door", "screen_01_msg", {"Open the door", "", "Tuer oeffnen"});
    Add("Open the door", "screen_02_msg", {"", "", "Die Tuer"});
    Add("Only elsewhere", "other", {"", "", "Anderswo"});
    gLocTable.language = 2;
    EXPECT_EQ(LocGet("open the door!", "screen_01_msg"), "Tuer oeffnen");
    EXPECT_EQ(LocGet("Open the door", "screen_02_msg"), "Die Tuer");
    EXPECT_EQ(LocGet("Only elsewhere", "screen_01_msg"), "Anderswo"); // step 3
    EXPECT_EQ(LocGet("Not there", "screen_01_msg"), "Not there");
    EXPECT_EQ(LocGet("", "screen_01_msg"), "");
    EXPECT_EQ(LocGetCommon("OPEN THE DOOR"), "Tuer oeffnen"); // first in table order
    // An empty language column shows the key text, never an empty text.
    gLocTable.language = 1;
    EXPECT_EQ(LocGet("Open the door", "screen_02_msg"), "Open the door");
    // A spare column.
    gLocTable.language = 14;
    EXPECT_EQ(LocGet("Open the door", "screen_02_msg"), "Open the door");
    // Editor mode shows the key text, the search in other sections included.
    gLocTable.language = 2;
    gLocTable.editorMode = true;
    EXPECT_EQ(LocGet("only elsewhere", "screen_01_msg"), "Only elsewhere");
}

TEST_F(LocLookupTest, SourceFileLookupsUseTheBaseName)
{
    Add("Hi", "Screen_01_msg", {"", "", "Spelled differently"});
    Add("Hi", "screen_01_msg", {"", "", "Hallo"});
    Add("Rope", "screen_02h1", {"", "", "Seil"});
    gLocTable.language = 2;
    EXPECT_EQ(LocGetString("/src/scenes/opening/Screen_01.cpp", "Hi"), "Hallo");
    EXPECT_EQ(LocGetFileString("c:\\src\\Screen_02H1.cpp", "rope"), "Seil");
    // Only a differently spelt section: found through the search over every section.
    gLocTable.entries.erase(gLocTable.entries.begin() + 1);
    gLocTable.Touch();
    EXPECT_EQ(LocGetString("/src/Screen_01.cpp", "Hi"), "Spelled differently");
}

TEST_F(LocLookupTest, InventoryHasNoFallback)
{
    Add("Key", "screen_01", {"", "", "Schluessel"});
    Add("...", "inventory", {"", "", "Punkte"});
    Add("Key", "inventory", {"", "", "Der Schluessel"});
    gLocTable.language = 2;
    EXPECT_EQ(LocGetInventory("key"), "Der Schluessel");
    gLocTable.entries.pop_back();
    gLocTable.Touch();
    EXPECT_EQ(LocGetInventory("Key"), "Key");
    // No special case for the empty text: the first inventory key without letters or digits.
    EXPECT_EQ(LocGetInventory(""), "Punkte");
    EXPECT_EQ(LocGetCommonString(""), "Punkte");
    EXPECT_EQ(LocGetCommon(""), "");
}

TEST_F(LocLookupTest, FindEntryAndNode)
{
    Add("A", "x");
    Add("B", "y", {"bee"});
    Add("B", "");
    EXPECT_EQ(LocFindEntryNode("b", "y"), 1u);
    EXPECT_EQ(LocFindEntryNode("b", ""), 1u);
    EXPECT_EQ(LocFindEntryNode("b", "z"), 3u);
    ASSERT_TRUE(LocFindEntry("B!", "y").has_value());
    EXPECT_EQ((*LocFindEntry("B!", "y"))[1], "bee");
    EXPECT_FALSE(LocFindEntry("C", "").has_value());
}

TEST_F(LocLookupTest, ResultsOutliveAReloadAndTheIndexFollowsChanges)
{
    Add("Door", "s", {"", "", "Tuer"});
    gLocTable.language = 2;
    const std::string before = LocGet("Door", "s");
    gLocTable.entries.clear();
    gLocTable.Touch();
    EXPECT_EQ(before, "Tuer");
    EXPECT_EQ(LocGet("Door", "s"), "Door");
    Add("Door", "s", {"", "", "Pforte"});
    EXPECT_EQ(LocGet("Door", "s"), "Pforte");
    // A same-size change of key or section, announced with Touch.
    gLocTable.entries[0][kLocColKey] = "Gate";
    gLocTable.Touch();
    EXPECT_EQ(LocGet("Door", "s"), "Door");
    EXPECT_EQ(LocGet("gate", "s"), "Pforte");
}

TEST_F(LocLookupTest, SourceLiteralsAreTurnedIntoCodePage1252)
{
    Add("Caf\xe9", "screen_01_msg", {"", "", "Kaffee"});
    gLocTable.language = 2;
    EXPECT_EQ(LocGetString("Screen_01.cpp", "Caf\xc3\xa9"), "Kaffee");
    // Untranslated: the caller's text in the table's 8-bit form.
    EXPECT_EQ(LocGetString("Screen_01.cpp", "Cr\xc3\xa8me"), "Cr\xe8me");
    // Already 8-bit text passes through.
    EXPECT_EQ(LocGetInventory("Cr\xe8me"), "Cr\xe8me");
}

TEST_F(LocLookupTest, LargeTableFindsFirstInOrder)
{
    for (int i = 0; i < 5000; ++i)
        Add("Text number " + std::to_string(i), "s" + std::to_string(i % 7), {"en" + std::to_string(i)});
    Add("Text number 42", "s0", {"late duplicate"});
    EXPECT_EQ(LocGet("text number 42", "s0"), "en42");
    EXPECT_EQ(LocGet("text number 4999", "s1"), "en4999"); // 4999 % 7 == 1
    EXPECT_EQ(LocGet("text number 4999", "s2"), "en4999"); // step 3
    EXPECT_EQ(LocFindEntryNode("Text number 4998", "s0"), 4998u);
}

TEST_F(LocLookupTest, AppendAndSectionMovesKeepTheIndexInStep)
{
    // Every lookup after appends and section moves, answered from the index kept in step,
    // equals the answer of an index built afresh.
    for (int i = 0; i < 40; ++i)
        Add("Line " + std::to_string(i % 13) + (i % 2 ? "!" : ""), "s" + std::to_string(i % 3));
    EXPECT_EQ(LocFindEntryNode("line 1", "s1"), 1u); // builds the index
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0) {
            TLocEntry e;
            e[kLocColKey] = "Line " + std::to_string(i % 17);
            e[kLocColSection] = "s" + std::to_string(i % 4);
            gLocTable.Append(e);
        } else {
            gLocTable.SetSection(size_t(i * 7) % gLocTable.entries.size(), i % 5 ? "s" + std::to_string(i % 4) : "");
        }
    }
    std::vector<size_t> kept;
    const char* sections[] = {"", "s0", "s1", "s2", "s3", "s9"};
    for (int k = 0; k < 18; ++k)
        for (const char* sec : sections)
            kept.push_back(LocFindEntryNode("line " + std::to_string(k), sec));
    gLocTable.Touch();
    size_t n = 0;
    for (int k = 0; k < 18; ++k)
        for (const char* sec : sections)
            ASSERT_EQ(LocFindEntryNode("line " + std::to_string(k), sec), kept[n++]) << k << " in \"" << sec << "\"";
}

// The translator's check lists each text a lookup cannot show in the current language: no
// row, or an empty column; a translated one, editor mode and a repeat list nothing.
TEST_F(LocLookupTest, MissesAreListedOnceEach)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "misses.txt").string();
    Add("Translated", "screen_01_msg", {"Translated", "Perevod"});
    Add("Only English", "screen_01_msg", {"Only English"});
    Add("Key", "inventory", {"Key", "Klyuch"});
    gLocTable.language = 1;
    LocListMissesIn(file);
    EXPECT_EQ(LocGetString("Screen_01.cpp", "Translated"), "Perevod");
    EXPECT_EQ(LocGetString("Screen_01.cpp", "Only English"), "Only English");
    EXPECT_EQ(LocGetInventory("Key"), "Klyuch");
    EXPECT_EQ(LocGetInventory("Lock"), "Lock");
    EXPECT_EQ(LocGetCommon("Nowhere"), "Nowhere");
    EXPECT_EQ(LocGetString("Screen_01.cpp", "Only English"), "Only English");
    gLocTable.editorMode = true;
    EXPECT_EQ(LocGetCommon("Not in editor mode"), "Not in editor mode");
    LocListMissesIn({});
    gLocTable.editorMode = false;
    EXPECT_EQ(LocGetCommon("Not listed any more"), "Not listed any more");
    EXPECT_EQ(gvtest::ReadFile(file), "screen_01_msg\tOnly English\ninventory\tLock\n\tNowhere\n");
}

// Both lists are written as the program's other files are: to a regular file (appended) or a
// new name; whatever else stands under the name is refused by name in one line and left as
// it is, a FIFO without waiting for a reader; a missing folder and a full disk are said once.
TEST_F(LocLookupTest, TheListsAreWrittenOnlyToARegularFileOrANewNameAndSayWhyNot)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> make; // (list, its folder)
        const char* said;                                            // "" when it is written
        bool fullDisk;
    };
    const Case cases[] = {
        {"new name", [](const fs::path&, const fs::path&) {}, "", false},
        {"regular file", [](const fs::path& p, const fs::path&) { gvtest::WriteFile(p, "before\n"); }, "", false},
        {"FIFO", [](const fs::path& p, const fs::path&) { ::mkfifo(p.c_str(), 0600); }, "it is a FIFO", false},
        {"folder", [](const fs::path& p, const fs::path&) { fs::create_directory(p); }, "it is a folder", false},
        {"link to a file",
         [](const fs::path& p, const fs::path& dir) {
             gvtest::WriteFile(dir / "target.txt", "target\n");
             fs::create_symlink(dir / "target.txt", p);
         },
         "it is a link", false},
        {"link to nothing", [](const fs::path& p, const fs::path& dir) { fs::create_symlink(dir / "nowhere.txt", p); },
         "it is a link to nothing", false},
        {"device", [](const fs::path& p, const fs::path&) { fs::create_symlink("/dev/full", p); },
         "it is a link to a device", false},
        {"missing folder", nullptr, "No such file or directory", false},
        {"full disk", [](const fs::path&, const fs::path&) {}, "nothing more is listed there", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gvtest::TempDir dir;
        const fs::path list = c.make ? dir / "misses.txt" : dir / "no folder" / "misses.txt";
        if (c.make)
            c.make(list, dir.Path());
        const fs::file_type shape = fs::symlink_status(list).type();
        gLocTable.language = 1;
        std::string said;
        {
            platform::ScopedLogCapture log;
            LocListMissesIn(list.string());
            LocListOverflowsIn(list.string());
            {
                std::optional<gvtest::ScopedFullDisk> full;
                if (c.fullDisk)
                    full.emplace();
                for (const char* text : {"One", "Two", "Three"})
                    LocGet(text, "screen_01_msg");
                LocNoteOverflow("screen\\HUD\\layout.xml", "caption", "Too long", "why");
            }
            LocListMissesIn("");
            LocListOverflowsIn("");
            said = log.Text();
        }
        if (!*c.said) {
            EXPECT_EQ(said, "");
            EXPECT_EQ(gvtest::ReadFile(list), std::string(std::string(c.name) == "regular file" ? "before\n" : "") +
                                                  "screen_01_msg\tOne\nscreen_01_msg\tTwo\nscreen_01_msg\tThree\n"
                                                  "screen/HUD/layout.xml\tcaption\tToo long\twhy\n");
            continue;
        }
        // One line for each list, naming its variable, the file and why.
        const std::string misses = "Texts: $GV_LOC_MISSES";
        const std::string overflows = "Texts: $GV_LOC_OVERFLOWS";
        ASSERT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        EXPECT_EQ(said.find(misses), 0u) << said;
        EXPECT_NE(said.find("\n" + overflows), std::string::npos) << said;
        EXPECT_NE(said.find(list.string()), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.fullDisk) {
            EXPECT_EQ(fs::file_size(list), 0u);
        } else {
            EXPECT_EQ(fs::symlink_status(list).type(), shape) << "what stands under the name is left as it is";
        }
        EXPECT_FALSE(fs::exists(dir / "nowhere.txt"));
        if (fs::exists(dir / "target.txt")) {
            EXPECT_EQ(gvtest::ReadFile(dir / "target.txt"), "target\n");
        }
    }
}

// The misses are what a translator can add rows for, written as a text editor reads them: a
// page number or a count alone is none, and a key's dash (code page 1252) is UTF-8 in the list.
TEST_F(LocLookupTest, MissesListLettersOnlyAndInUtf8)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "misses.txt").string();
    gLocTable.language = 1;
    LocListMissesIn(file);
    for (const char* text : {"2", "(1/2)", " - ", "Page \x96 two", "\xC9t\xE9"})
        LocGet(text, "journal_layout");
    LocListMissesIn({});
    EXPECT_EQ(gvtest::ReadFile(file), "journal_layout\tPage \xE2\x80\x93 two\njournal_layout\t\xC3\x89t\xC3\xA9\n");
}

// A label showing a looked-up text looks that text up again: a translation of the chosen
// language finds no row (no row is keyed by a translation) yet is shown as it should be, so
// the miss check passes over it; a text of another language is still a miss.
TEST_F(LocLookupTest, MissCheckPassesOverATranslationLookedUpAgain)
{
    gvtest::TempDir dir;
    const std::string file = (dir / "misses.txt").string();
    Add("Open the door", "screen_01_msg", {"Open the door", "Otkroy dver", "Tuer auf"});
    Add("Lamp", "inventory", {"Lamp", "Lampa"});
    gLocTable.language = 1;
    LocListMissesIn(file);
    const std::string shown = LocGetString("Screen_01.cpp", "Open the door");
    ASSERT_EQ(shown, "Otkroy dver");
    EXPECT_EQ(LocGet(shown, "screen_01_layout"), shown);
    EXPECT_EQ(LocGet("otkroy, dver!", "gamemenu_layout"), "otkroy, dver!");
    EXPECT_EQ(LocGetInventory(LocGetInventory("Lamp")), "Lampa");
    // A found count the game puts to a looked-up name; a count after an English text is none.
    EXPECT_EQ(LocGet(LocGetInventory("Lamp") + "(1/2)", "gamemenu_layout"), "Lampa(1/2)");
    EXPECT_EQ(LocGet("Lamp (2/2)", "gamemenu_layout"), "Lamp (2/2)");
    EXPECT_EQ(LocGet("Tuer auf", "screen_01_layout"), "Tuer auf");
    // In German the Russian text is the one no lookup can show.
    gLocTable.language = 2;
    EXPECT_EQ(LocGet("Tuer auf", "screen_02_layout"), "Tuer auf");
    EXPECT_EQ(LocGet(shown, "screen_02_layout"), shown);
    LocListMissesIn({});
    EXPECT_EQ(gvtest::ReadFile(file),
              "gamemenu_layout\tLamp (2/2)\nscreen_01_layout\tTuer auf\nscreen_02_layout\tOtkroy dver\n");
}
