// The main menu and its dialogs over the headless game: profiles and their files, the
// settings file, the choosers, the boxes, the extras and the more-games link.
#include "game/GameFunctor.h"
#include "game/SaveGame.h"
#include "game/ui/Menu.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "sound/IniFile.h"
#include "sound/SoundEffects.h"
#include "sound/SoundEngine.h"
#include "studio/hxFrameworkWidgets.h"
#include "app/WidgetManager.h"
#include "tests/game/GameFixture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

namespace gvtest {
namespace {

namespace fs = std::filesystem;

// One widget of a test layout. The strings go into the XML unescaped, and props is ready-made
// child XML such as <ID value="1" />, or empty for a widget without properties.
struct W {
    std::string cls, name, props;
};

// Builds a whole layout file: a Screen widget first, then the given widgets in their order. An
// empty list still gives a valid layout with just the Screen, as used for the more-games page.
std::string Layout(const std::vector<W>& widgets)
{
    std::string xml = "<?xml version=\"1.0\" ?>\n<WidgetLayout version=\"1\">\n"
                      "  <Widget class=\"Screen\" name=\"Screen\"><Color value=\"0xff203040\" /></Widget>\n";
    for (const W& w : widgets)
        xml += "  <Widget class=\"" + w.cls + "\" name=\"" + w.name + "\">" + w.props + "</Widget>\n";
    return xml + "</WidgetLayout>\n";
}

// The label starts with an empty text, so a text a test finds in it was put there by the game.
W Label(const std::string& name)
{
    return {"TextLabel", name, "<Text value=\"\" />"};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv need not stay valid once the variable changes.
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was not set before is removed again and not left as an empty string. The
        // optional keeps those two cases apart.
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The string literals passed in
    // this fixture do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// Reads the bytes as they are, without newline conversion. A missing file also gives an empty
// string, so an empty result alone does not prove that the file exists.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MenuTest : public GameFixture {
protected:
    // Puts minimal layouts in place of the real screens. Each holds the widgets the dialogs are
    // checked by here, under the names the tests look up.
    void SetUp() override
    {
        GameFixture::SetUp();
        PutStartFiles(true, 10);
        Put("screen\\Login\\layout.xml", Layout({{"Edit", "LoginName", ""}, Label("Login_welcome_text"),
                                                  Label("Login_newplayer_text"), Label("Login_changename_text")}));
        Put("screen\\SelectPlayer\\layout.xml", Layout({{"List", "PlayersList", ""}}));
        Put("screen\\OK\\layout.xml", Layout({Label("OK_Text")}));
        Put("screen\\YesNo\\layout.xml", Layout({Label("YN_Text"), Label("YN_TextDelPlr"), Label("YN_TextExit"),
                                                  Label("YN_TextTutorial")}));
        // The IDs 1 to 3 go with the three levels: ticking difficulty_checkbox_2 must make the
        // chooser's level 2.
        Put("screen\\Difficulty\\layout.xml",
            Layout({{"CheckBox", "difficulty_checkbox_1", "<ID value=\"1\" />"},
                    {"CheckBox", "difficulty_checkbox_2", "<ID value=\"2\" />"},
                    {"CheckBox", "difficulty_checkbox_3", "<ID value=\"3\" />"}, Label("difficulty_text")}));
        Put("screen\\DLG_SECE\\layout.xml", Layout({{"Bitmap", "SECE_state", ""}, Label("SECE_GameProgressText"),
                                                     Label("SECE_UNLOCK_ALL"), Label("SECE_lock")}));
        Put("screen\\Options\\layout.xml",
            Layout({{"Slider", "options_music_slider", ""}, {"Slider", "options_sfx_slider", ""},
                    {"CheckBox", "options_checkbox_muteall", ""}, {"CheckBox", "options_checkbox_fullscreen", ""},
                    {"CheckBox", "options_checkbox_customcursor", ""}}));
        Put("screen\\More_Games\\layout.xml", Layout({}));
    }

    void StartToMenu()
    {
        StartApp();
        // A failed ASSERT leaves only this helper, and the calling test runs on. Its later
        // failures may then just follow from the menu not being reached.
        ASSERT_TRUE(RunUntilState(STATE_MAIN_MENU));
    }

    TMenu& Menu() { return *app->Menu(); }
    // A path in the profile folder below the temporary user directory. With an empty name it ends
    // in a separator, so parent_path() of it is the folder itself.
    fs::path User(const std::string& name) const { return user.Path() / "Brenquist" / "Gravenmoor - Velmorath CE" / name; }
    void PutUser(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(User("").parent_path());
        // The stream is a temporary that is destroyed at the end of the statement, so the bytes
        // are written and the file is closed before the game can read it.
        std::ofstream(User(name), std::ios::binary) << bytes;
    }
    // A screen counts as open while its layout is registered with the manager. The tests use this
    // to see whether a dialog came up or closed.
    bool Loaded(const char* layout) { return hxManager::Get()->GetLayout(layout) != nullptr; }
    // Null when the login screen is not loaded, so callers must check it first, as Type does.
    Fw::EditWidget* NameBox() { return dynamic_cast<hxEditWidget*>(hxManager::Get()->FindWidget("LoginName")); }
    Fw::ListWidget* List() { return dynamic_cast<hxListWidget*>(hxManager::Get()->FindWidget("PlayersList")); }
    // Gives no lines when the list widget is not there. An empty result can therefore mean an
    // empty list or a closed player screen.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (int i = 0; List() && i < List()->GetLineCount(); ++i)
            out.push_back(List()->GetStringAt(i));
        return out;
    }
    // Writes straight into the box, past the checks for typed characters. The name has to be in
    // the game's current code page, not in UTF-8.
    void Type(const std::string& name)
    {
        ASSERT_NE(NameBox(), nullptr);
        NameBox()->text = name;
    }

    TempDir user;
    TempDir docs;
    // Members are built in the order they are declared, so the directories exist before the
    // variables point to them. They are destroyed in reverse, so the variables are restored before
    // the directories go. Keep this order.
    ScopedEnv userEnv{"GV_USER_DATA_DIR", user.Path().string()};
    ScopedEnv docsEnv{"GV_DOCUMENTS_DIR", docs.Path().string()};
};

// ---- player profiles ----

TEST_F(MenuTest, FirstRunCreatesTheProfileFilesAndNamesItInGameIni)
{
    StartToMenu();
    EXPECT_TRUE(Loaded("screen\\Login\\layout.xml")) << "no profile: the first-profile screen opens";
    Type("Anna");
    hxRegisterCallback::Run("LoginOnOK", nullptr);
    EXPECT_FALSE(Loaded("screen\\Login\\layout.xml"));
    EXPECT_EQ(Menu().GetPlayerName(), "Anna");
    ASSERT_TRUE(fs::exists(User("Anna_se.xml")));
    ASSERT_TRUE(fs::exists(User("Anna_ce.xml")));
    // A new profile's saves exist but are empty. The file alone makes the profile known, and the
    // game has nothing to load from it yet.
    EXPECT_EQ(fs::file_size(User("Anna_se.xml")), 0u);
    EXPECT_EQ(fs::file_size(User("Anna_ce.xml")), 0u);
    EXPECT_TRUE(fs::exists(User("Anna.ini")));
    EXPECT_EQ(GetIniString("Game", "PlayerName", "", User("game.ini").string()), "Anna");
    // A new profile's settings.
    EXPECT_EQ(GetIniInt("Game", "Sound Volume", -1, User("Anna.ini").string()), 90);
    // The default of -1 given to the reader is no valid setting, so a missing key fails the check
    // and is not mistaken for a written value.
    EXPECT_EQ(GetIniInt("Game", "Music Volume", -1, User("Anna.ini").string()), 70);
    EXPECT_EQ(GetIniInt("Game", "Ambient Volume", -1, User("Anna.ini").string()), 70);
    EXPECT_EQ(GetIniInt("Game", "Windowed", -1, User("Anna.ini").string()), 0);
    EXPECT_EQ(GetIniInt("Game", "CustomCursor", -1, User("Anna.ini").string()), 1);
    EXPECT_EQ(GetIniInt("Game", "Muteall", -1, User("Anna.ini").string()), 0);
}

TEST_F(MenuTest, NameRulesForTypedCharactersAndWholeTexts)
{
    StartToMenu();
    TLoginNameListener& rules = Menu().m_login.m_nameListener;
    // Twelve characters are the longest name taken, and the thirteenth makes the text refused.
    EXPECT_TRUE(rules.AllowText(1, "abcdefghijkl"));
    EXPECT_FALSE(rules.AllowText(1, "abcdefghijklm"));
    struct Case {
        char ch;
        bool allowed;
    };
    // Letters, digits and the blank pass, and so does the control character 22. Punctuation and
    // the bytes from 128 up are refused in this start, which sets no language.
    for (Case c : {Case{'A', true}, Case{'z', true}, Case{'7', true}, Case{' ', true}, Case{char(22), true},
                   Case{'_', false}, Case{'.', false}, Case{'/', false}, Case{char(0xE4), false}, Case{char(128), false}})
        EXPECT_EQ(rules.AllowChar(1, c.ch), c.allowed) << int(static_cast<unsigned char>(c.ch));
    EXPECT_FALSE(rules.AllowText(1, "Enter your name"));
}

TEST_F(MenuTest, ANameInAnotherLetterCaseIsTakenAndKeepsTheScreenOpen)
{
    PutUser("Anna_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=\n");
    StartToMenu();
    // Mode 2 is the login screen for a new profile; mode 1, seen in the rename test, is for
    // changing a name.
    Menu().m_login.Show(2);
    Type("anna");
    hxRegisterCallback::Run("LoginOnOK", nullptr);
    EXPECT_EQ(app->HintWindow().Text(), "Such profile already exists...");
    EXPECT_TRUE(Loaded("screen\\Login\\layout.xml"));
    // Where the file system ignores case, both names find the same file and that is fine. The
    // check fails only when both exist as two different files. equivalent() is reached only when
    // both exist, as it reports an error if neither does.
    EXPECT_FALSE(fs::exists(User("anna_se.xml")) && fs::exists(User("Anna_se.xml")) &&
                 fs::equivalent(User("anna_se.xml"), User("Anna_se.xml")) == false);
}

TEST_F(MenuTest, TheListShowsEachProfileOnceInByteOrderAndSkipsForeignNames)
{
    // " Bo" and "Bo " could never be saved under: they are not listed either.
    for (const char* f : {"Zed_se.xml", "anna_ce.xml", "anna_se.xml", "game.xml", "a.b_se.xml", "x_se.xml.bad",
                          " Bo_se.xml", "Bo _ce.xml"})
        PutUser(f, "");
    PutUser("game.ini", "[Game]\nPlayerName=anna\n");
    StartToMenu();
    hxRegisterCallback::Run("SelectPlayer", nullptr);
    // Byte order puts capitals first: "Z" is 0x5A and "a" is 0x61, so Zed stands before anna.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Zed", "anna"}));
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->selectedLine, 1) << "the current profile is selected";
}

TEST_F(MenuTest, SevenProfilesRefuseANewOneAndSixAcceptIt)
{
    for (int i = 0; i < 7; ++i)
        PutUser("P" + std::to_string(i) + "_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=P0\n");
    StartToMenu();
    hxRegisterCallback::Run("SelectPlayer", nullptr);
    ASSERT_EQ(Lines().size(), 7u);
    hxRegisterCallback::Run("SelPlr_New", nullptr);
    // With seven lines in the list the button does nothing, and the login screen stays closed.
    EXPECT_FALSE(Menu().m_login.m_bShown);
    // Only the line in the widget goes; the seventh profile's file stays on disk. That New then
    // works shows that the limit is taken from the list's lines.
    List()->RemoveLine(6);
    hxRegisterCallback::Run("SelPlr_New", nullptr);
    EXPECT_TRUE(Menu().m_login.m_bShown);
    EXPECT_EQ(Menu().m_login.m_iMode, 2);
}

TEST_F(MenuTest, DeletingTheOnlyProfileRemovesItsFilesAfterTheQuestionAndOpensTheNewProfileScreen)
{
    PutUser("Bo_se.xml", "");
    PutUser("Bo_ce.xml", "");
    PutUser("Bo.ini", "[Game]\n");
    PutUser("game.ini", "[Game]\nPlayerName=Bo\n");
    StartToMenu();
    hxRegisterCallback::Run("SelectPlayer", nullptr);
    hxRegisterCallback::Run("SelPlr_Delete", nullptr);
    EXPECT_TRUE(fs::exists(User("Bo_se.xml"))) << "nothing goes before the answer";
    // The box names the profile about to be deleted, so the question can be checked against the
    // selected line.
    EXPECT_EQ(WidgetText("YN_Text", "Text"), "Bo");
    hxRegisterCallback::Run("YN_Yes", nullptr);
    EXPECT_FALSE(fs::exists(User("Bo_se.xml")));
    EXPECT_FALSE(fs::exists(User("Bo_ce.xml")));
    EXPECT_FALSE(fs::exists(User("Bo.ini")));
    // With the last profile gone the list is empty, and the login screen opens in mode 2 so that
    // the player can make a new one.
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Menu().m_login.m_bShown);
    EXPECT_EQ(Menu().m_login.m_iMode, 2);
}

TEST_F(MenuTest, RenameMovesTheSavesAndTheSettings)
{
    PutUser("Bo_se.xml", "x");
    // The settings file holds a value and the save a byte, so there is something to carry over.
    // There is no _ce file, and the rename must work without it.
    PutUser("Bo.ini", "[Game]\nMusic Volume=40\n");
    PutUser("game.ini", "[Game]\nPlayerName=Bo\n");
    StartToMenu();
    hxRegisterCallback::Run("SelectPlayer", nullptr);
    hxRegisterCallback::Run("SelPlr_Edit", nullptr);
    EXPECT_EQ(Menu().m_login.m_iMode, 1);
    Type("Cy");
    // Renaming has a callback of its own. LoginOnOK is the one that creates a profile.
    hxRegisterCallback::Run("LoginRenameOnOK", nullptr);
    EXPECT_TRUE(fs::exists(User("Cy_se.xml")));
    EXPECT_FALSE(fs::exists(User("Bo_se.xml")));
    EXPECT_TRUE(fs::exists(User("Cy.ini")));
    // The list shows the new name at once. The current name and the one in game.ini are checked
    // after the list has been left with OK.
    EXPECT_EQ(Lines(), std::vector<std::string>{"Cy"});
    hxRegisterCallback::Run("SelPlr_OK", nullptr);
    EXPECT_EQ(Menu().GetPlayerName(), "Cy");
    EXPECT_EQ(GetIniString("Game", "PlayerName", "", User("game.ini").string()), "Cy");
}

// A name typed as a player types it, through the window system's text input into the name
// box: in Russian (Language=1) the Cyrillic letters are kept in code page 1251, the profile's
// files are named in UTF-8, and after a restart the name is the current one and the list's
// line, as an ASCII profile from before is still listed; in English they are dropped.
TEST_F(MenuTest, ANameTypedInCyrillicIsSavedAndListedAfterARestartInRussianOnly)
{
    struct Case {
        const char* language;
        std::string name;     // as the game holds it
        std::string fileName; // as the disk and game.ini hold it
    };
    // In code page 1251 each Cyrillic letter is one byte, in UTF-8 two: \xC8 becomes \xD0\x98. In
    // the English case the letters are dropped from "Ab " and the blank left at the end goes too,
    // which leaves "Ab".
    for (const Case& c : {Case{"1", "Ab \xC8\xE2\xE0\xED", "Ab \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},
                          Case{"0", "Ab", "Ab"}}) {
        SCOPED_TRACE(std::string("Language=") + c.language);
        // The folder is emptied for each case, so the profile made in the Russian run is not
        // listed in the English one.
        fs::remove_all(User("").parent_path());
        PutUser("Zed_se.xml", "");
        // This game.ini belongs to the game's data and sets the language. The one in the user
        // folder, which keeps the player name, does not exist yet in this run.
        Put("game.ini", std::string("[Game]\r\nLanguage=") + c.language + "\r\n");
        StartToMenu();
        ASSERT_TRUE(Loaded("screen\\Login\\layout.xml")) << "no current profile: the first-profile screen opens";
        // The text arrives in UTF-8, as from the window system, and is converted on the way to the
        // name box. Type would skip that conversion and the character rules.
        ws->OnText("Ab \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"); // "Ab Иван"
        Frames(1);
        hxRegisterCallback::Run("LoginOnOK", nullptr);
        EXPECT_TRUE(fs::exists(User(c.fileName + "_se.xml")));
        EXPECT_EQ(GetIniString("Game", "PlayerName", "", User("game.ini").string()), c.fileName);
        EndApp();
        EXPECT_EQ(platform::GetAnsiCodePage(), platform::CodePage::Cp1252) << "the game's end puts it back";

        // The second start has nothing but the files to go by, so it checks that the name survives
        // the way from code page to UTF-8 and back.
        StartToMenu();
        EXPECT_EQ(Menu().GetPlayerName(), c.name);
        hxRegisterCallback::Run("SelectPlayer", nullptr);
        EXPECT_EQ(Lines(), (std::vector<std::string>{c.name, "Zed"}));
        EXPECT_EQ(Menu().GetSaveFilePath(), User(c.fileName + "_se.xml").string());
        EndApp();
    }
}

// A game.ini the player may not read is named in one line, its name not used, and the file
// left as it was: the login asks for a name, as on a first start, and writes no file over it.
TEST_F(MenuTest, AnUnreadableGameIniIsNamedAndLeftAsItIs)
{
    const std::string bytes = "[Game]\nPlayerName=Anna\n";
    PutUser("game.ini", bytes);
    PutUser("Anna_se.xml", "");
    std::string said;
    {
        ScopedUnreadableFile unreadable(User("game.ini"));
        // The capture begins before the start because the line about the file is written while the
        // game starts.
        platform::ScopedLogCapture log;
        StartToMenu();
        said = log.Text();
        EXPECT_EQ(Menu().GetPlayerName(), "");
        EXPECT_TRUE(Loaded("screen\\Login\\layout.xml"));
        // The game ends while the file is still unreadable, so a write at shutdown would show up
        // too. The bytes are compared after the scope has made the file readable again.
        EndApp();
    }
    EXPECT_NE(said.find("The file " + User("game.ini").string() +
                        " cannot be read: Permission denied (mode 000); the player name in it is not used, and it "
                        "is left as it is.\n"),
              std::string::npos) << said;
    EXPECT_EQ(ReadAll(User("game.ini")), bytes);
}

// A name in the user's game.ini that the start's language cannot hold is not used, and the
// start says so in one line naming it and why (the login then asks for a name again).
TEST_F(MenuTest, APlayerNameFromGameIniThatCouldNotBeTypedIsNotUsedAndSaidWhy)
{
    struct Case {
        const char* language;
        std::string stored; // the bytes game.ini holds
        std::string said;   // "" when the name is used
    };
    // Each entry checks one part of the line, so some stored names appear twice: once for the name
    // as it is quoted and once for the reason. An empty text means that the name is accepted and
    // nothing is said.
    const Case cases[] = {
        {"0", "../../evil", "Player name \"../../evil\" in "},
        {"0", "../../evil", "is not used: it holds \".\", which is no letter, digit or blank of a player's name.\n"},
        {"0", "a_b", "it holds \"_\""},
        {"0", "thirteenchars", "it is longer than 12 characters"},
        {"0", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", // "Иван" in an English start
         "\"\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\" in "},
        {"0", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", "the Cyrillic letter \"\xD0\x98\", which names take in a Russian start only"},
        {"1", "\xC8\xE2\xE0\xED", "Player name \"\\xC8\\xE2\\xE0\\xED\" in "}, // code page 1251 bytes
        {"1", "\xC8\xE2\xE0\xED", "its bytes are not UTF-8"},
        {"1", "Ab\x01", "it holds U+0001"},
        {"1", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD", ""},
        {"0", "Anna", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Language=") + c.language + " PlayerName=" + c.stored);
        Put("game.ini", std::string("[Game]\r\nLanguage=") + c.language + "\r\n");
        PutUser("game.ini", "[Game]\nPlayerName=" + c.stored + "\n");
        std::string said;
        {
            platform::ScopedLogCapture log;
            StartToMenu();
            said = log.Text();
        }
        std::string lines;
        // Gathers each stretch from "Player name " to the end of its line. The + 1 takes the
        // newline along, and counting newlines later gives the number of lines.
        for (size_t at = said.find("Player name "); at != std::string::npos; at = said.find("Player name ", at + 1))
            lines += said.substr(at, said.find('\n', at) + 1 - at);
        if (c.said.empty()) {
            EXPECT_EQ(lines, "");
            // The menu holds the name in the start's code page while game.ini keeps UTF-8, so it
            // is converted back before comparing.
            EXPECT_EQ(platform::AnsiToUtf8(Menu().GetPlayerName()), c.stored);
        } else {
            EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
            EXPECT_NE(lines.find(c.said), std::string::npos) << lines;
            EXPECT_NE(lines.find(User("game.ini").string()), std::string::npos) << lines;
            EXPECT_EQ(Menu().GetPlayerName(), "");
            // Without an accepted name there is no save path either, so a name such as
            // "../../evil" never becomes part of one.
            EXPECT_EQ(Menu().GetSaveFilePath(), "");
        }
        // Each case needs a start of its own, because the language and the player name are read
        // when the game starts.
        EndApp();
    }
}

// One case rule for every alphabet a start's names take: names that differ only in letter
// case are one player, Cyrillic as Latin, whichever is typed first.
TEST_F(MenuTest, NamesThatDifferOnlyInCaseAreOnePlayerInEveryAlphabet)
{
    struct Case {
        const char* language;
        std::string existing; // a profile's save file name, UTF-8
        std::string typed;    // UTF-8
        bool taken;
    };
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";      // Иван
    const std::string IVAN = "\xD0\x98\xD0\x92\xD0\x90\xD0\x9D";      // ИВАН
    const std::string ivanSmall = "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"; // иван
    // The letter Ё has a case of its own. In code page 1251 the letters А to Я lie 0x20 below
    // their small forms, but Ё is 0xA8 and ё is 0xB8, only 0x10 apart. A rule that just adds 0x20
    // would take the two for different letters.
    const Case cases[] = {
        {"1", ivan, IVAN, true},
        {"1", ivan, ivanSmall, true},
        {"1", IVAN, ivan, true},
        {"1", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0", "\xD1\x91\xD0\x9B\xD0\x9A\xD0\x90", true}, // Ёлка, ёЛКА
        {"1", ivan, ivan + "a", false},
        {"1", "ivan", "IVAN", true},
        {"1", "ivan", ivan, false},
        {"0", "ivan", "IVAN", true},
        {"0", "IVAN", "ivan", true},
        {"0", "Anna", "Hanna", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Language=") + c.language + " " + c.existing + " then " + c.typed);
        fs::remove_all(User("").parent_path());
        Put("game.ini", std::string("[Game]\r\nLanguage=") + c.language + "\r\n");
        PutUser(c.existing + "_se.xml", "");
        PutUser("game.ini", "[Game]\nPlayerName=" + c.existing + "\n");
        StartToMenu();
        hxRegisterCallback::Run("SelectPlayer", nullptr);
        hxRegisterCallback::Run("SelPlr_New", nullptr);
        // The conversion depends on the code page that the start sets from the language, so it has
        // to come after StartToMenu.
        Type(platform::Utf8ToAnsi(c.typed));
        hxRegisterCallback::Run("LoginOnOK", nullptr);
        EXPECT_EQ(app->HintWindow().Text() == "Such profile already exists...", c.taken);
        EXPECT_EQ(Loaded("screen\\Login\\layout.xml"), c.taken) << "a taken name keeps the screen open";
        // A refused name must leave no file in its own spelling. The second condition covers a
        // name typed exactly like the existing one, whose file is there anyway.
        EXPECT_EQ(fs::exists(User(c.typed + "_se.xml")), !c.taken || c.typed == c.existing);
        EndApp();
    }
}

// The name game.ini keeps in another letter case than the profile's files is that profile:
// its saves are found and its line is the one selected.
TEST_F(MenuTest, TheCurrentNameInAnotherCaseIsTheProfileAsItsFilesSpellIt)
{
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";      // Иван
    const std::string ivanSmall = "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD"; // иван
    Put("game.ini", "[Game]\r\nLanguage=1\r\n");
    PutUser("Anna_se.xml", "");
    PutUser(ivan + "_se.xml", "");
    // The user's game.ini spells the name in small letters while the save file has a capital, so
    // the two match only when case is ignored.
    PutUser("game.ini", "[Game]\nPlayerName=" + ivanSmall + "\n");
    StartToMenu();
    // The name taken over is the one of the files, not the one in game.ini. The save path is built
    // from it and so finds the existing file.
    EXPECT_EQ(platform::AnsiToUtf8(Menu().GetPlayerName()), ivan);
    EXPECT_EQ(Menu().GetSaveFilePath(), User(ivan + "_se.xml").string());
    hxRegisterCallback::Run("SelectPlayer", nullptr);
    ASSERT_EQ(Lines().size(), 2u);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(platform::AnsiToUtf8(Lines()[size_t(List()->selectedLine)]), ivan);
    EndApp();
    // Files of an older run that spell the player both ways: the name's own spelling.
    PutUser(ivanSmall + "_se.xml", "");
    StartToMenu();
    EXPECT_EQ(Menu().GetSaveFilePath(), User(ivanSmall + "_se.xml").string());
}

// A profile's files whose name the start cannot take are not listed, and said once a run.
TEST_F(MenuTest, AProfileTheListPassesOverIsSaidOnce)
{
    const std::string ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"; // Иван, in an English start
    PutUser("Anna_se.xml", "");
    PutUser(ivan + "_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=Anna\n");
    StartToMenu();
    // The capture starts after the menu is reached, so it holds what is said when the list is
    // opened.
    platform::ScopedLogCapture log;
    // The list is opened and closed twice. The second opening must again pass over the profile,
    // but without a second line in the log.
    for (int i = 0; i < 2; ++i) {
        hxRegisterCallback::Run("SelectPlayer", nullptr);
        EXPECT_EQ(Lines(), std::vector<std::string>{"Anna"});
        hxRegisterCallback::Run("SelPlr_OK", nullptr);
    }
    const std::string said = log.Text();
    const std::string line = "Player profile " + User(ivan + "_se.xml").string() + " is not listed: its name \"" + ivan +
                             "\" is refused: it holds the Cyrillic letter \"\xD0\x98\", which names take in a Russian "
                             "start only.\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    // The first and the last place being equal means that the line occurs once. They would also be
    // equal if it did not occur at all, which the check before rules out.
    EXPECT_EQ(said.find(line), said.rfind(line)) << "once a run";
}

// ---- options ----

TEST_F(MenuTest, VolumesAreClampedOnLoadAndWrittenAsWholePercents)
{
    PutUser("Al_se.xml", "");
    PutUser("Al.ini", "[Game]\nSound Volume=250\nMusic Volume=-5\nAmbient Volume=33\nMuteall=1\n");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    // The percent values are limited to 0 to 100 and divided by 100: 250 becomes 1.0, -5 becomes
    // 0.0 and 33 becomes 0.33. Classes 0, 1 and 3 are sound, music and ambient.
    EXPECT_FLOAT_EQ(SndClassGain[0], 1.0f);
    EXPECT_FLOAT_EQ(SndClassGain[1], 0.0f);
    EXPECT_NEAR(SndClassGain[3], 0.33f, 1e-6);
    // Muting sets the low four bits, one for each of the first four classes. The gains keep their
    // values, so the volumes can still be saved while everything is muted.
    EXPECT_EQ(SndMutedClasses.load() & 0xf, 0xf);
    // Saving writes the limited values back: the file had 250 and -5, and now holds 100 and 0.
    Menu().m_options.SaveSettings();
    const std::string ini = User("Al.ini").string();
    EXPECT_EQ(GetIniString("Game", "Sound Volume", "", ini), "100");
    EXPECT_EQ(GetIniString("Game", "Music Volume", "", ini), "0");
    EXPECT_EQ(GetIniString("Game", "Ambient Volume", "", ini), "33");
    EXPECT_EQ(GetIniString("Game", "Muteall", "", ini), "1");
}

TEST_F(MenuTest, MuteAllTouchesOnlyTheFirstFourSoundClasses)
{
    PutUser("Al_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    // Bits 4 and 5 are set beforehand to stand for mutes made elsewhere. Muting all gives 0x30 |
    // 0x0f = 0x3f, and unmuting must clear just the low four and return to 0x30.
    SndMutedClasses = 0x30;
    hxRegisterCallback::Run("MenuOptions", nullptr);
    auto* mute = dynamic_cast<hxCheckBox*>(hxManager::Get()->FindWidget("options_checkbox_muteall"));
    ASSERT_NE(mute, nullptr);
    static_cast<Fw::Checkbox*>(mute)->SetChecked(true, true);
    EXPECT_EQ(SndMutedClasses.load(), 0x3f);
    static_cast<Fw::Checkbox*>(mute)->SetChecked(false, true);
    EXPECT_EQ(SndMutedClasses.load(), 0x30);
    // The mask is a global that outlives this test's game, so it is cleared for the tests that
    // follow in the same process.
    SndMutedClasses = 0;
}

TEST_F(MenuTest, OptionsOkKeepsTheSlidersAfterARestart)
{
    PutUser("Al_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    hxRegisterCallback::Run("MenuOptions", nullptr);
    auto* music = dynamic_cast<hxSlider*>(hxManager::Get()->FindWidget("options_music_slider"));
    ASSERT_NE(music, nullptr);
    // The slider opens at the default music volume of 70 percent, as a profile without an .ini
    // file has it.
    EXPECT_NEAR(static_cast<Fw::Slider*>(music)->value, 0.7, 1e-6);
    // The value is set without a drag, so the checks below show that the OK button reads the
    // slider itself: 0.25 is written as 25.
    static_cast<Fw::Slider*>(music)->value = 0.25;
    hxRegisterCallback::Run("OptionsOK", nullptr);
    EXPECT_FALSE(Menu().m_options.m_bShown);
    EXPECT_EQ(GetIniInt("Game", "Music Volume", -1, User("Al.ini").string()), 25);
    // The gain is changed to another value first, so finding 0.25 afterwards proves that
    // LoadSettings read it from the file.
    SndClassGain[1] = 0.7f;
    Menu().m_options.LoadSettings();
    EXPECT_FLOAT_EQ(SndClassGain[1], 0.25f);
}

// ---- difficulty and story choosers ----

TEST_F(MenuTest, ANewGameShowsLevelOneAndOnlyOkResumesTheClock)
{
    StartToMenu();
    // A level of 3 is left over on purpose. Show(false), the chooser for a new game, must go back
    // to 1, while Show(true) further down keeps the current level.
    Menu().m_difficulty.m_iLevel = 3;
    Menu().m_difficulty.Show(false);
    EXPECT_EQ(Menu().m_difficulty.m_iLevel, 1);
    auto* one = dynamic_cast<hxCheckBox*>(hxManager::Get()->FindWidget("difficulty_checkbox_1"));
    auto* two = dynamic_cast<hxCheckBox*>(hxManager::Get()->FindWidget("difficulty_checkbox_2"));
    ASSERT_TRUE(one && two);
    EXPECT_TRUE(static_cast<Fw::Checkbox*>(one)->checked);
    // The boxes exclude each other: ticking the second sets level 2 and clears the first.
    static_cast<Fw::Checkbox*>(two)->SetChecked(true, true);
    EXPECT_EQ(Menu().m_difficulty.m_iLevel, 2);
    EXPECT_FALSE(static_cast<Fw::Checkbox*>(one)->checked);

    Menu().m_difficulty.Show(true);
    // The clock is paused after the chooser is shown. Back must leave it paused and the level at
    // 2, while OK on the next showing lets it run again.
    hxGameClock::Pause();
    hxRegisterCallback::Run("DifficultyOnBack", nullptr);
    EXPECT_EQ(Menu().m_difficulty.m_iLevel, 2);
    EXPECT_TRUE(hxGameClock::IsPaused());
    Menu().m_difficulty.Show(true);
    hxRegisterCallback::Run("DifficultyOnOK", nullptr);
    EXPECT_FALSE(hxGameClock::IsPaused());
    EXPECT_EQ(app->State(), STATE_MAIN_MENU) << "a change of level starts nothing";
}

TEST_F(MenuTest, ProgressPercentagesOfTheChapters)
{
    const int expected[] = {0, 6, 17, 28, 39, 51, 62, 73, 84, 95};
    for (int chapter = 0; chapter <= 9; ++chapter) {
        char text[16];
        // The percentage is rounded to a whole number before comparing, so the table holds the
        // figures as a player would read them: chapter 1 gives 6 and chapter 9 gives 95.
        std::snprintf(text, sizeof text, "%.0f", TDlgBonus::ProgressPercent(chapter, false, false));
        EXPECT_EQ(std::atoi(text), expected[chapter]) << chapter;
    }
    // The two flags change the result: the last one alone gives 2 percent at chapter 0, and the
    // first gives 100 even at chapter 4.
    EXPECT_EQ(TDlgBonus::ProgressPercent(0, false, true), 2.0f);
    EXPECT_EQ(TDlgBonus::ProgressPercent(4, true, false), 100.0f);
}

TEST_F(MenuTest, ChapterTenShowsTheLastPictureAndOnlyDevelopersSeeTheUnlock)
{
    // Chapter 10 lies past the last figure of the percentage table, so the progress must stay at
    // chapter 9's 95%.
    PutUser("Al_se.xml", "<GameApp CurrentChapter=\"10\" />");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(WidgetText("SECE_GameProgressText", "Text"), "Game Progress: 95%");
    EXPECT_EQ(WidgetText("SECE_UNLOCK_ALL", "Visible"), "0");
    // The callback is run although its button is hidden. Hiding the button is not enough; the
    // action itself has to check the profile.
    hxRegisterCallback::Run("SECE_UnlockCE", nullptr);
    EXPECT_FALSE(app->MainStoryFinished()) << "the unlock does nothing for an ordinary profile";
    app->SetDeveloperNames({"Al"}, {});
    // The dialog is opened again because the unlock's visibility is set when it is shown. A change
    // of the developer names does not reach an open dialog by itself.
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_EQ(WidgetText("SECE_UNLOCK_ALL", "Visible"), "1");
    hxRegisterCallback::Run("SECE_UnlockCE", nullptr);
    EXPECT_TRUE(app->MainStoryFinished());
    // The unlock is also written to the profile's .ini file, apart from the save.
    EXPECT_EQ(GetIniInt("Game", "m_bSEFinished", 0, User("Al.ini").string()), 1);
}

// ---- main menu ----

TEST_F(MenuTest, ASaveNestedAHundredThousandLevelsIsSetAsideWhenPlayIsPressed)
{
    // The document is well formed and its root looks like a real save, so the depth of its nesting
    // is the only thing that can get it refused.
    std::string deep = "<?xml version=\"1.0\" ?><GameApp version=\"18\" state=\"11\">";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</GameApp>";
    PutUser("Al_se.xml", deep);
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    hxRegisterCallback::Run("MenuPlay", nullptr);
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_EQ(app->HintWindow().Text(), "Profile data was corrupted and has been deleted.");
    EXPECT_FALSE(fs::exists(User("Al_se.xml")));
    // The file is moved aside whole: the .bad copy holds the same bytes and the save's own name is
    // free again.
    EXPECT_EQ(ReadAll(User("Al_se.xml.bad")), deep);
    // The profile plays on: the next try starts a new game.
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_TRUE(Loaded("screen\\Difficulty\\layout.xml"));
}

TEST_F(MenuTest, ANineByteSaveStartsANewGameAndTenUnreadableBytesAreSetAside)
{
    // Nine bytes are too few to count as a save, so they are treated like an empty file and a new
    // game is offered without a message. At ten bytes the content is read, and if it cannot be,
    // the file is set aside.
    PutUser("Al_se.xml", "123456789");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    hxRegisterCallback::Run("MenuPlay", nullptr);
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_TRUE(Loaded("screen\\Difficulty\\layout.xml"));
    // The chooser is closed again, so that finding it open later can only come from a later press.
    hxRegisterCallback::Run("DifficultyOnBack", nullptr);

    // The save is replaced while the game runs. The file is looked at on each press, not just when
    // the menu starts.
    PutUser("Al_se.xml", "<<<<<<<<<<");
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_FALSE(Loaded("screen\\Difficulty\\layout.xml"));
    EXPECT_EQ(app->HintWindow().Text(), "Profile data was corrupted and has been deleted.");
    EXPECT_FALSE(fs::exists(User("Al_se.xml")));
    EXPECT_EQ(ReadAll(User("Al_se.xml.bad")), "<<<<<<<<<<") << "the damaged save is kept, not emptied";
    // The next try starts a new game.
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    EXPECT_TRUE(Loaded("screen\\Difficulty\\layout.xml"));
}

TEST_F(MenuTest, StartScreenGoesToItsStateAndOtherNumbersLoadTheSave)
{
    EXPECT_EQ(TMenu::StartScreenState(1172), STATE_SCREEN_17H1);
    EXPECT_EQ(TMenu::StartScreenState(101), STATE_SCREEN_01);
    EXPECT_EQ(TMenu::StartScreenState(154), STATE_SCREEN_54);
    // The numbers are no plain offset from the screen's: 153 leads to screen 45, although 154
    // leads to 54. Numbers without a start screen give -1.
    EXPECT_EQ(TMenu::StartScreenState(153), STATE_SCREEN_45);
    EXPECT_EQ(TMenu::StartScreenState(139), -1);
    EXPECT_EQ(TMenu::StartScreenState(149), -1);
    EXPECT_EQ(TMenu::StartScreenState(0), -1);

    InstallScenes();
    PutUser("Al_se.xml", "<GameApp version=\"18\" CurrentChapter=\"3\" />");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    app->SetStartScreen(139);
    hxRegisterCallback::Run("SECE_Normal", nullptr);
    ASSERT_NE(app->GetSaveRootElement(), nullptr);
    // QueryIntAttribute leaves the variable alone when the attribute is missing, so a save that
    // was not loaded would show as 0 and not as 3.
    int chapter = 0;
    app->GetSaveRootElement()->QueryIntAttribute("CurrentChapter", &chapter);
    EXPECT_EQ(chapter, 3) << "139 is no start screen: the save is loaded";

    app->SetStartScreen(1172);
    // Runs the end of the menu directly. With a valid start number the game goes to that screen's
    // state and not to the one in the save.
    Menu().PlayStartFadeOut();
    EXPECT_EQ(app->State(), STATE_SCREEN_17H1);
}

TEST_F(MenuTest, TheNoSoundMessageShowsOncePerRunAfterTheFadeIn)
{
    Put("screen\\mainmenu\\fadein.xml", AnimationXml(10));
    PutUser("Al_se.xml", "");
    PutUser("game.ini", "[Game]\nPlayerName=Al\n");
    StartToMenu();
    // The engine flags are a global, so the value is kept and put back at the end. Otherwise later
    // tests would run as if there were no sound device.
    const uint32_t flags = SndEngineFlags.load();
    SndEngineFlags = 0; // as without a sound device
    // The menu is busy while its fade-in plays. A click on Play in that time is dropped and does
    // not open the dialog later.
    EXPECT_TRUE(Menu().m_bBusy);
    hxRegisterCallback::Run("MenuPlay", nullptr);
    EXPECT_FALSE(Loaded("screen\\DLG_SECE\\layout.xml")) << "Play waits for the fade-in";
    // Waits for the fade-in with a limit of 30 frames, so a menu that never gets ready fails the
    // next check and does not hang the test.
    for (int i = 0; i < 30 && Menu().m_bBusy; ++i)
        Frames(1);
    EXPECT_FALSE(Menu().m_bBusy);
    EXPECT_TRUE(Loaded("screen\\OK\\layout.xml"));
    EXPECT_EQ(WidgetText("OK_Text", "Text"), "No sound device has been detected. The game will continue without audio.");
    hxRegisterCallback::Run("OK_button", nullptr);
    // The menu is entered a second time in the same run. After 30 frames, as many as the first
    // wait allowed, the message must not have come back.
    app->SwitchState(STATE_MAIN_MENU, true);
    Frames(30);
    EXPECT_FALSE(Loaded("screen\\OK\\layout.xml"));
    SndEngineFlags = flags;
}

// ---- boxes ----

TEST_F(MenuTest, BoxesFadeOnTheGameTimeAndRunOnlyTheLastContinuations)
{
    StartToMenu();
    int first = 0, second = 0;
    app->YesNoBox().Show(1, "", MakeFunctor([&](hxCallbackArgs*) { ++first; }), MakeFunctor([&](hxCallbackArgs*) { ++first; }));
    // The second box replaces the first, which was never answered. Both answers of the first count
    // in the same variable, so a leftover of either would be noticed.
    app->YesNoBox().Show(3, "Reset?", MakeFunctor([&](hxCallbackArgs*) { ++second; }), nullptr);
    EXPECT_EQ(WidgetText("YN_TextExit", "Visible"), "0");
    hxWidget* text = hxManager::Get()->FindWidget("YN_Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPropertyIntByName("Top"), 270);
    // 250 ms into the fade the alpha is 0x7f, which is 127 of 255 or about half.
    clock.Advance(250);
    app->YesNoBox().Update();
    std::string colour = WidgetText("YN_Text", "AnimColor");
    // The hex digits may be written in either case, so they are made small before comparing. The
    // cast to unsigned char is needed because tolower is undefined for negative values.
    for (char& c : colour)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(colour.substr(0, 4), "0x7f") << colour;
    hxRegisterCallback::Run("YN_Yes", nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(Loaded("screen\\YesNo\\layout.xml"));
}

// ---- extras and more games ----

TEST_F(MenuTest, ExtrasSaveCopiesIntoTheDocumentsFolderAndPlayButtonsSelectTracks)
{
    for (int n = 1; n <= 10; ++n)
        Put("Extras_concepts\\concept_" + std::to_string(n) + ".jpg", "picture " + std::to_string(n));
    StartToMenu();
    // One click copies the ten pictures, and the folder in the documents directory is made on the
    // way, as nothing here creates it beforehand.
    hxRegisterCallback::Run("EXTRAS_concept_save", nullptr);
    const fs::path folder = docs.Path() / "Gravenmoor Velmorath";
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 10);
    EXPECT_EQ(ReadAll(folder / "concept_7.jpg"), "picture 7");

    // The track number for each of the six play buttons, in button order. Button n is at index n -
    // 1, so button 3 plays track 10.
    const int tracks[] = {6, 4, 10, 11, 5, 14};
    for (int n = 1; n <= 6; ++n) {
        hxRegisterCallback::Run("EXTRAS_Music_play" + std::to_string(n), nullptr);
        EXPECT_EQ(Menu().m_extras.m_iLastTrack, tracks[n - 1]) << n;
    }
    // Leaving the extras for the menu selects track 3, whichever button was pressed last.
    hxRegisterCallback::Run("EXTRAS_MENU", nullptr);
    EXPECT_EQ(Menu().m_extras.m_iLastTrack, 3);
}

// A save says it succeeded only once every file of it got there. A failure is said in the
// game and named in the log, and no folder is made for nothing.
TEST_F(MenuTest, ExtrasSayTheSaveOnlyAfterTheCopyAndNameWhatFailed)
{
    Put("Extras_Wallpapers\\wallpaper_1_1024x768.jpg", "small 1");
    Put("Extras_Wallpapers\\wallpaper_1_1280x768.jpg", "wide 1");
    Put("Extras_Wallpapers\\wallpaper_2_1024x768.jpg", "small 2"); // its wide one is missing
    Put("Extras_music\\paris.mp3", "track 1");
    StartToMenu();
    const fs::path folder = docs.Path() / "Gravenmoor Velmorath";
    const std::string paris = "Gravenmoor - Sunny day in Paris.mp3";
    struct Case {
        const char* name;
        std::function<void()> before;
        const char* callback;
        const char* said;
        std::string namedInLog; // "" when no file may be named as not saved
        std::vector<std::pair<std::string, std::string>> written;
        bool folderAfter; // whether the documents' game folder then exists
    };
    // The order matters, since each case finds the documents folder as the one before left it. The
    // first needs it missing, to show that a failed save does not make it.
    const Case cases[] = {
        {"a track the data lack", [] {}, "EXTRAS_Music_save2", "The music track could not be saved in your Documents folder.",
         "Gravenmoor - Ostrevan's train.mp3", {}, false},
        {"a wallpaper lacking its wide size", [] {}, "EXTRAS_Target_wallpaper_2",
         "The wallpaper could not be saved in your Documents folder.", "wallpaper_2_1280x768.jpg",
         {{"wallpaper_2_1024x768.jpg", "small 2"}}, true},
        {"a wallpaper", [] {}, "EXTRAS_Target_wallpaper_1", "The wallpaper has been succesfully saved in your Documents folder.",
         "", {{"wallpaper_1_1024x768.jpg", "small 1"}, {"wallpaper_1_1280x768.jpg", "wide 1"}}, true},
        {"a track over a folder of its name", [&] { fs::create_directories(folder / paris); }, "EXTRAS_Music_save1",
         "The music track could not be saved in your Documents folder.", paris, {}, true},
        {"a track", [&] { fs::remove(folder / paris); }, "EXTRAS_Music_save1",
         "The music track has been succesfully saved in your Documents folder.", "", {{paris, "track 1"}}, true},
        {"ten concepts where a file stands in the folder's place",
         [&] {
             // The folder is replaced by a plain file of the same name, so it cannot be created
             // and not one picture can be copied. The log then names the first, concept_1.jpg.
             fs::remove_all(folder);
             gvtest::WriteFile(folder, "not a folder");
         },
         "EXTRAS_concept_save", "Concept Art could not be saved in your Documents folder.", "concept_1.jpg", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        // The hint is emptied before each case, or a message from the last one could pass for this
        // one's.
        app->HintWindow().Clear();
        platform::ScopedLogCapture log;
        hxRegisterCallback::Run(c.callback, nullptr);
        EXPECT_EQ(app->HintWindow().Text(), c.said);
        if (c.namedInLog.empty())
            EXPECT_EQ(log.Text().find("was not saved"), std::string::npos) << log.Text();
        else
            EXPECT_NE(log.Text().find("\"" + c.namedInLog + "\" was not saved"), std::string::npos) << log.Text();
        // One failed save is one line, however many files it had.
        size_t lines = 0;
        // Counts the log entries by their "Extras:" mark. The concept case loses ten files and
        // must still give one line, a successful save none.
        for (size_t at = log.Text().find("Extras:"); at != std::string::npos; at = log.Text().find("Extras:", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.namedInLog.empty() ? 0u : 1u) << log.Text();
        for (const auto& [file, bytes] : c.written)
            EXPECT_EQ(ReadAll(folder / file), bytes) << file;
        // False in the last case too: something exists under that name, but it is a file and no
        // folder.
        EXPECT_EQ(fs::is_directory(folder), c.folderAfter);
    }
}

TEST_F(MenuTest, MoreGamesOpensOnlyWebAddressesFromGameIni)
{
    Put("game.ini", "[Game]\nYLM_URL=https://example.org/game?a=1\n");
    StartToMenu();
    hxRegisterCallback::Run("MenuMoreGames", nullptr);
    hxRegisterCallback::Run("MORE_Target_goto_web_Ylm1", nullptr);
    // With an address set in game.ini, the link is handed on as a pending URL and the more-games
    // page does not stay open.
    EXPECT_FALSE(Loaded("screen\\More_Games\\layout.xml"));
    EXPECT_EQ(app->pendingUrl, "https://example.org/game?a=1");
    // The pending address and its flag are cleared, so the empty string expected next cannot be
    // confused with the result of the first click.
    app->pendingUrl.clear();
    app->urlOpenPending = false;
    // The file is changed without a restart, and the click already uses the new value. A path
    // without a web scheme leaves nothing pending.
    Put("game.ini", "[Game]\nYLM_URL=/bin/sh\n");
    hxRegisterCallback::Run("MORE_Target_goto_web_Ylm1", nullptr);
    EXPECT_EQ(app->pendingUrl, "");
    // The scheme is matched without case, as browsers do.
    Put("game.ini", "[Game]\nYLM_URL=HTTPS://example.org/\n");
    hxRegisterCallback::Run("MORE_Target_goto_web_Ylm1", nullptr);
    // Only the comparison ignores case. The address is passed on exactly as it is written in the
    // file.
    EXPECT_EQ(app->pendingUrl, "HTTPS://example.org/");
}

} // namespace
} // namespace gvtest

namespace gvtest {
namespace {

TEST_F(MenuTest, ASliderDragPlaysItsPreviewLooped)
{
    StartToMenu();
    ASSERT_NE(app->SoundEffects(), nullptr);
    TSoundEffect* music = app->SoundEffects()->Find("SE_options_music");
    TSoundEffect* sfx = app->SoundEffects()->Find("SE_options_sfx");
    ASSERT_TRUE(music && sfx);
    // Slider 1 is the music volume and slider 2 the effects. Each has its own preview sound, and
    // only the one being dragged may be set to loop.
    Menu().m_options.SliderDragStarted(1);
    EXPECT_TRUE(music->looped);
    EXPECT_FALSE(sfx->looped);
    // The first drag is ended before the second begins, as with one mouse, where two sliders
    // cannot be held at once.
    Menu().m_options.SliderDragEnded(1);
    Menu().m_options.SliderDragStarted(2);
    EXPECT_TRUE(sfx->looped);
}

} // namespace
} // namespace gvtest
