// The save game: root attributes, refused versions, single elements after repeated saves,
// the progress readers, the chapter table, interrupted writes and damaged files.
#include "GameFixture.h"

#include "game/GameFunctor.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "localisation/LocTable.h"
#include "platform/CodePage.h"
#include "platform/Log.h"
#include "sound/IniFile.h"
#include "studio/hxXml.h"

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gvtest;

namespace {

TStoryFlags gFlags;
TStoryFlags ReadTestFlags()
{
    return gFlags;
}

// A scene that saves the way the real ones do: an outer state element replaced on every
// save, an inner element with its own attribute, then the base element.
class TSaveScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    explicit TSaveScene(int state) : m_state(state), m_name("Screen_" + std::to_string(state) + "State") {}
    void Init() override {}
    void Enter() override { LoadState(false); }
    void Update() override {}
    void FlushState() override { SaveState(); }
    void SaveState() override
    {
        TiXmlElement* root = GetGameApp()->GetSaveRootElement();
        RemoveXmlChildElement(m_name.c_str(), root);
        TiXmlElement* outer = root->LinkEndChild(new TiXmlElement(m_name))->ToElement();
        TiXmlElement* inner = outer->LinkEndChild(new TiXmlElement(m_name))->ToElement();
        inner->SetAttribute("version", 1);
        inner->SetAttribute("m_iOwn", m_iOwn);
        Save(inner);
    }
    void LoadState(bool fieldsOnly) override
    {
        TiXmlElement* root = GetGameApp()->GetSaveRootElement();
        TiXmlElement* outer = root ? root->FirstChildElement(m_name) : nullptr;
        TiXmlElement* inner = outer ? outer->FirstChildElement(m_name) : nullptr;
        if (!inner)
            return;
        Load(inner, fieldsOnly);
        ReadXmlIntAttribute(inner, "m_iOwn", &m_iOwn);
    }
    THiddenObjectGame* GetGame() override { return this; }
    int GetStateId() override { return m_state; }
    void OnExitToMenu() override {}

    int m_iOwn = 0;

private:
    int m_state;
    std::string m_name;
};

template <int State>
THiddenObjectGame* MakeSave()
{
    return new TSaveScene(State);
}

int CountChildren(const TiXmlElement* e, const char* name)
{
    int n = 0;
    for (const TiXmlElement* c = e->FirstChildElement(name); c; c = c->NextSiblingElement(name))
        ++n;
    return n;
}

} // namespace

class SaveGameTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gFlags = TStoryFlags{};
        InstallStoryFlagReader(&ReadTestFlags);
        SetSceneCatalogue({{STATE_SCREEN_01, &MakeSave<STATE_SCREEN_01>},
                           {STATE_SCREEN_06, &MakeSave<STATE_SCREEN_06>},
                           {STATE_SCREEN_06P1, &MakeSave<STATE_SCREEN_06P1>},
                           {STATE_SCREEN_07, &MakeSave<STATE_SCREEN_07>},
                           {STATE_SCREEN_40, &MakeSave<STATE_SCREEN_40>}});
        PutStartFiles(true, 3000);
        StartApp();
        app->Menu()->m_login.SetPlayerName("Ann");
        app->CreateScenes();
    }
    void TearDown() override
    {
        InstallStoryFlagReader(nullptr);
        GameFixture::TearDown();
    }
    TSaveScene* Scene(int state) { return static_cast<TSaveScene*>(app->GetScene(state)); }
    std::string SavePath() { return app->Menu()->GetSaveFilePath(); }
};

TEST_F(SaveGameTest, RootAttributesInOrderWithTheirValues)
{
    Scene(STATE_SCREEN_01)->m_iCurState = 3;
    Scene(STATE_SCREEN_06P1)->m_iCurState = 3;
    gFlags.coinTaken07 = true;
    app->SetHasMap(true);
    app->SetGuidePage(7);
    app->Menu()->m_difficulty = 3;
    app->SwitchState(STATE_SCREEN_06, true);
    ASSERT_TRUE(app->SaveGame(SavePath()));

    const std::string text = ReadFile(SavePath());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << text;
    TiXmlDocument doc;
    ASSERT_TRUE(ReadSaveDocument(doc, SavePath()));
    const TiXmlElement* root = doc.FirstChildElement("GameApp");
    ASSERT_NE(root, nullptr);
    std::vector<std::pair<std::string, std::string>> attrs;
    for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next())
        attrs.emplace_back(a->Name(), a->Value());
    EXPECT_EQ(attrs, (std::vector<std::pair<std::string, std::string>>{
                         {"version", "18"},
                         {"state", "20"},
                         {"SEFinished", "0"},
                         {"CurrentChapter", "2"},
                         {"ProgressScr1", "1"},
                         {"ProgressScr7", "1"},
                         {"stateStr", "STATE_SCREEN_06"},
                         {"m_bSSPresent", "0"},
                         {"m_bMapPresent", "1"},
                         {"m_iCurrentGuidePage", "7"}}));
    // The current scene was flushed into the document, and the difficulty went to the profile.
    EXPECT_NE(root->FirstChildElement("Screen_20State"), nullptr);
    EXPECT_EQ(GetIniInt("Game", "Difficulty", 0, app->Menu()->m_login.GetIniPath()), 3);
}

TEST_F(SaveGameTest, SavingTwiceLeavesSingleElementsAndTheRoundTripRestores)
{
    app->SetJournalTasks({"a", "task_empty", "b"});
    app->SwitchState(STATE_SCREEN_06, true);
    Scene(STATE_SCREEN_06)->m_iCurState = 4;
    Scene(STATE_SCREEN_06)->m_iOwn = 9;
    ASSERT_TRUE(app->SaveGame(SavePath()));
    ASSERT_TRUE(app->SaveGame(SavePath()));
    TiXmlDocument doc;
    ASSERT_TRUE(ReadSaveDocument(doc, SavePath()));
    const TiXmlElement* root = doc.FirstChildElement("GameApp");
    EXPECT_EQ(CountChildren(root, "Screen_20State"), 1);
    EXPECT_EQ(CountChildren(root, "taskObjectsFoundList"), 1);
    EXPECT_EQ(CountChildren(root->FirstChildElement("Screen_20State")->FirstChildElement(), "HiddenObjectGame"), 1);

    app->CreateScenes(); // a fresh run
    app->SetJournalTasks({});
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iCurState, 4);
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iOwn, 9);
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"a", "task_empty", "b"}));
}

TEST_F(SaveGameTest, LoadingFromARunningSceneDoesNotSaveOverTheFile)
{
    app->SetJournalTasks({"a"});
    app->SwitchState(STATE_SCREEN_06, true);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    const std::string saved = ReadFile(SavePath());
    app->SwitchState(STATE_SCREEN_07, true);
    app->SetJournalTasks({"other"});
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
}

// A found window open when a save is loaded over the game (a restart's load) goes with it,
// its continuation unrun: its open flag alone would keep the journal, the map and the autosave
// at quit shut for the rest of the run.
TEST_F(SaveGameTest, ALoadClosesAFoundWindowLeftOpen)
{
    app->SwitchState(STATE_SCREEN_06, true);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    int runs = 0;
    TGameFunctor done([&](hxCallbackArgs*) { ++runs; });
    app->FoundWindow().Show({{"inventory_scraper", "Scraper"}}, &done);
    ASSERT_TRUE(app->FoundWindow().IsOpen());
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_FALSE(app->FoundWindow().IsOpen());
    EXPECT_EQ(hxManager::Get()->GetLayout("screen\\SceneryObjectsFound\\layout.xml"), nullptr);
    hxRegisterCallback::Run("SOF_OK", nullptr);
    EXPECT_EQ(runs, 0);
}

TEST_F(SaveGameTest, OtherVersionsAndDamagedFilesAreRefusedAndSetAside)
{
    struct Case {
        const char* name;
        std::string text;
        bool setAside;
        std::string why; // the one line that says why, after "SaveGame: <save>: "
    };
    const std::vector<Case> cases = {
        {"version 17", "<GameApp version=\"17\" state=\"20\"><taskObjectsFoundList><task name=\"x\"/></taskObjectsFoundList></GameApp>", true,
         "it is of version \"17\", not 18"},
        {"version 19", "<GameApp version=\"19\" state=\"20\" />", true, "it is of version \"19\", not 18"},
        {"no version", "<GameApp state=\"20\" />", true, "its <GameApp> has no version"},
        {"other root", "<Profile version=\"18\" state=\"20\" />", true, "its root element is <Profile>, not <GameApp>"},
        {"no root element", "<?xml version=\"1.0\" ?>\n<!-- emptied by hand -->\n", true, "it has no root element"},
        {"text before the root", "saved\n<GameApp version=\"18\" state=\"20\" />", true,
         "text stands before its root element (line 1: \"saved\")"},
        {"a DOCTYPE with an internal subset",
         "<!DOCTYPE GameApp [ <!ENTITY e \"x\"> ]>\n<GameApp version=\"18\" state=\"20\" />", true,
         "its DOCTYPE holds an internal subset (line 1: \"<!DOCTYPE GameApp [ <!ENTITY e \"\"), "
         "declarations the game does not read"},
        {"not well formed", "<GameApp version=\"18\" state=\"20\"><open>", true, "it is not well formed: "},
        {"short", "<Game", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SavePath() + ".bad");
        app->GetSaveRootElement()->LinkEndChild(new TiXmlElement("Leftover"));
        app->SetJournalTasks({"kept"});
        WriteFile(SavePath(), c.text);
        platform::ScopedLogCapture log;
        EXPECT_FALSE(app->LoadGame(SavePath()));
        if (c.setAside) {
            // One line, naming the save, why and where it is kept.
            const std::string said = log.Text();
            const std::string line = "SaveGame: " + SavePath() + ": " + c.why;
            EXPECT_EQ(said.rfind(line, 0), 0u) << said;
            EXPECT_NE(said.find("; it is kept as " + SavePath() + ".bad\n"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        EXPECT_EQ(app->GetSaveRootElement()->FirstChild(), nullptr); // the document was reset
        EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"kept"})); // nothing of it was read
        EXPECT_EQ(app->LastLoadSetSaveAside(), c.setAside);
        EXPECT_EQ(std::filesystem::exists(SavePath() + ".bad"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(ReadFile(SavePath() + ".bad"), c.text);
            EXPECT_FALSE(std::filesystem::exists(SavePath()));
        } else {
            EXPECT_EQ(ReadFile(SavePath()), c.text); // never overwritten before the player saves
        }
    }
    // A new save is written beside the one set aside.
    WriteFile(SavePath(), "<GameApp version=\"19\" />");
    EXPECT_FALSE(app->LoadGame(SavePath()));
    ASSERT_TRUE(app->SaveGame(SavePath()));
    EXPECT_TRUE(std::filesystem::exists(SavePath() + ".bad"));
    TiXmlDocument doc;
    EXPECT_TRUE(ReadSaveDocument(doc, SavePath()));
    // A second and third damaged save go beside the first under names of their own.
    const std::string first = ReadFile(SavePath() + ".bad");
    WriteFile(SavePath(), "<GameApp version=\"20\" />");
    EXPECT_FALSE(app->LoadGame(SavePath()));
    WriteFile(SavePath(), "<GameApp version=\"21\" />");
    EXPECT_FALSE(app->LoadGame(SavePath()));
    EXPECT_EQ(ReadFile(SavePath() + ".bad"), first);
    EXPECT_EQ(ReadFile(SavePath() + ".bad2"), "<GameApp version=\"20\" />");
    EXPECT_EQ(ReadFile(SavePath() + ".bad3"), "<GameApp version=\"21\" />");
}

// A damaged save goes to the first free name, and the line says that name, also where the
// player has taken away an earlier one set aside and a later one stays.
TEST_F(SaveGameTest, ASaveSetAsideIsNamedWhereItWentWhenAnEarlierNameWasFreedAgain)
{
    const std::string damaged = "<GameApp version=\"20\" />";
    WriteFile(SavePath() + ".bad2", "kept by the player");
    WriteFile(SavePath(), damaged);
    platform::ScopedLogCapture log;
    EXPECT_FALSE(app->LoadGame(SavePath()));
    EXPECT_EQ(ReadFile(SavePath() + ".bad"), damaged);
    EXPECT_EQ(ReadFile(SavePath() + ".bad2"), "kept by the player");
    EXPECT_EQ(log.Text(), "SaveGame: " + SavePath() + ": it is of version \"20\", not 18; it is kept as " + SavePath() +
                              ".bad\n");
}

// A hand-edited save reads as it did: text between elements (a note, a stray line) is ignored,
// named in one line, and the save loads, is saved and loads again, nothing set aside; text that
// is an element's whole content is kept.
TEST_F(SaveGameTest, TextBetweenElementsIsIgnoredAndNamedAndTheSaveLoadsAsItDid)
{
    const std::string text = "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"20\">\n"
                             "    <taskObjectsFoundList>\n        <task name=\"a\" />\n    </taskObjectsFoundList>\n"
                             "    edited by hand\n"
                             "    <Screen_20State>\n        <Screen_20State version=\"1\" m_iOwn=\"5\">"
                             "<HiddenObjectGame m_iCurState=\"3\" />and here</Screen_20State>\n    </Screen_20State>\n"
                             "    <Note>kept whole</Note>\n</GameApp>\n";
    WriteFile(SavePath(), text);
    platform::ScopedLogCapture log;
    ASSERT_TRUE(app->LoadGame(SavePath())) << log.Text();
    EXPECT_FALSE(app->LastLoadSetSaveAside());
    EXPECT_EQ(log.Text(), "SaveGame: " + SavePath() +
                              ": 2 texts between elements (the first at line 6: \"edited by hand\") are ignored: the "
                              "game writes none there\n");
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iCurState, 3);
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iOwn, 5);
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"a"}));
    ASSERT_TRUE(app->SaveGame(SavePath()));
    const std::string written = ReadFile(SavePath());
    EXPECT_NE(written.find("<Note>kept whole</Note>"), std::string::npos) << written;
    EXPECT_EQ(written.find("edited by hand"), std::string::npos) << written;
    platform::ScopedLogCapture again;
    ASSERT_TRUE(app->LoadGame(SavePath()));
    const std::string saidAgain = again.Text();
    EXPECT_EQ(saidAgain.find("SaveGame:"), std::string::npos) << "the game's own save: " << saidAgain;
    ASSERT_TRUE(app->SaveGame(SavePath()));
    EXPECT_EQ(ReadFile(SavePath()), written);
    EXPECT_FALSE(std::filesystem::exists(SavePath() + ".bad"));
}

// Text that is the whole content of an element the game then writes its own elements into (the
// root above all) cannot stay beside them: the save drops it, says so once, and what it wrote
// loads to the same state and is written again the same.
TEST_F(SaveGameTest, TextInAnElementTheGameWritesIntoIsDroppedAtTheSaveAndTheSaveIsAFixedPoint)
{
    const struct {
        const char* what;
        const char* save;
        bool said; // false: the game writes the element anew, and the text goes with the old one
    } rows[] = {
        {"the root holds only text", "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"20\">a note</GameApp>\n",
         true},
        {"the journal's list holds only text",
         "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"20\">\n"
         "    <taskObjectsFoundList>none yet</taskObjectsFoundList>\n</GameApp>\n",
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        WriteFile(SavePath(), r.save);
        ASSERT_TRUE(app->LoadGame(SavePath()));
        app->AddJournalTask("task_a");
        platform::ScopedLogCapture log;
        ASSERT_TRUE(app->SaveGame(SavePath()));
        const std::string written = ReadFile(SavePath());
        EXPECT_EQ(written.find("a note"), std::string::npos) << written;
        EXPECT_EQ(written.find("none yet"), std::string::npos) << written;
        EXPECT_EQ(log.Text().find("SaveGame: " + SavePath() + ": text between elements") != std::string::npos, r.said)
            << log.Text();
        platform::ScopedLogCapture again;
        ASSERT_TRUE(app->LoadGame(SavePath()));
        EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_a"}));
        ASSERT_TRUE(app->SaveGame(SavePath()));
        EXPECT_EQ(again.Text().find("SaveGame:"), std::string::npos) << again.Text();
        EXPECT_EQ(ReadFile(SavePath()), written);
    }
}

// A player's save keeps the mode and group the player gave it through every save as the game
// is played, as a settings file does, through the player's own link to it too.
TEST_F(SaveGameTest, ASaveKeepsItsModeAndGroupThroughEverySave)
{
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    const gid_t group = root ? 12345 : ::getegid();
    TempDir elsewhere;
    const fs::path real = elsewhere / "Ann_se.xml";
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through the player's own link" : "the save itself");
        app->SwitchState(STATE_SCREEN_06, true);
        fs::remove(SavePath());
        ASSERT_TRUE(app->SaveGame(SavePath()));
        fs::path file = SavePath();
        if (throughLink) {
            fs::rename(SavePath(), real);
            fs::create_symlink(real, SavePath());
            file = real;
        }
        for (const unsigned mode : {0600u, 0640u}) {
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
            // Played on: the change of scene saves.
            app->SwitchState(app->State() == STATE_SCREEN_07 ? STATE_SCREEN_06 : STATE_SCREEN_07, false);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            EXPECT_NE(ReadFile(file).find(app->State() == STATE_SCREEN_07 ? "STATE_SCREEN_07" : "STATE_SCREEN_06"),
                      std::string::npos) << "saved";
            EXPECT_EQ(st.st_mode & 07777, mode);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(fs::is_symlink(fs::symlink_status(SavePath())), throughLink);
        }
        fs::remove(SavePath());
    }
}

// The save-failure box's texts come from the text table, as every text the game shows (a
// translation, or loc.ini's English in place of the program's).
TEST_F(SaveGameTest, TheSaveFailureBoxTakesItsTextsFromTheTextTable)
{
    namespace fs = std::filesystem;
    const std::vector<TLocEntry> kept = gLocTable.entries;
    TLocEntry row;
    row[kLocColKey] = "Make the folder writable.";
    row[kLocColEnglish] = "Give the folder write access.";
    row[kLocColSection] = "savegame_msg";
    gLocTable.entries.push_back(row);
    auto& headless = static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    const size_t boxes = headless.MessageBoxes().size();
    app->SwitchState(STATE_SCREEN_06, true);
    fs::create_directories(fs::path(SavePath()).parent_path());
    {
        ScopedReadOnlyFolder readOnly(fs::path(SavePath()).parent_path());
        EXPECT_FALSE(app->SaveGame(SavePath()));
    }
    gLocTable.entries = kept;
    ASSERT_EQ(headless.MessageBoxes().size(), boxes + 1);
    const std::string text = headless.MessageBoxes().back().text;
    EXPECT_NE(text.find("\n\nGive the folder write access. You can play on"), std::string::npos) << text;
    EXPECT_EQ(text.find("Make the folder writable."), std::string::npos) << text;
}

// A name from a scene's code in its 8-bit code page is one task before a load and after it:
// asked for, it is there, and added again it is not added twice.
TEST_F(SaveGameTest, ALatinOneTaskIsTheSameTaskAfterALoad)
{
    app->SetJournalTasks({});
    app->AddJournalTask("task_caf\xe9");
    EXPECT_TRUE(app->HasJournalTask("task_caf\xe9"));
    app->SwitchState(STATE_SCREEN_06, true);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_TRUE(app->HasJournalTask("task_caf\xe9"));
    EXPECT_TRUE(app->HasJournalTask("task_caf\xc3\xa9"));
    app->AddJournalTask("task_caf\xe9");
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_caf\xc3\xa9"}));
}

// What the game writes it reads back the same: names from the game's own code in its 8-bit
// code page (Latin-1 here) go out as UTF-8 and come back so; loaded, saved and loaded again a
// save is the same state, and saved again the same bytes.
TEST_F(SaveGameTest, LatinOneNamesOfTheGamesOwnAreWrittenAsUtf8AndReadBackTheSame)
{
    app->SetJournalTasks({});
    app->AddJournalTask("task_caf\xe9"); // as a scene's code adds it
    app->AddJournalTask("task_bar");
    app->SwitchState(STATE_SCREEN_06, true);
    Scene(STATE_SCREEN_06)->AddTargetObject("porte_ferm\xe9"
                                            "e",
                                            2);
    Scene(STATE_SCREEN_06)->AddHideObject("lid\xc3");
    ASSERT_TRUE(app->SaveGame(SavePath()));
    const std::string written = ReadFile(SavePath());
    EXPECT_TRUE(platform::IsValidUtf8(written)) << written;
    EXPECT_NE(written.find("name=\"task_caf\xc3\xa9\""), std::string::npos) << written;
    EXPECT_NE(written.find("Widget=\"lid\xc3\x83\""), std::string::npos) << written;

    platform::ScopedLogCapture log;
    ASSERT_TRUE(app->LoadGame(SavePath())) << log.Text();
    EXPECT_FALSE(app->LastLoadSetSaveAside());
    EXPECT_EQ(log.Text().find("SaveGame:"), std::string::npos) << log.Text(); // nothing to mend
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_caf\xc3\xa9", "task_bar"}));
    EXPECT_EQ(Scene(STATE_SCREEN_06)->Hides(), (std::vector<std::string>{"lid\xc3\x83"}));
    ASSERT_TRUE(app->SaveGame(SavePath()));
    EXPECT_EQ(ReadFile(SavePath()), written); // a fixed point
}

// Saves another program touched: bytes that are no UTF-8 read as Windows-1252 and named; a
// name longer than the reader keeps cut before a character; a reference to no character (the
// library makes no UTF-8 of it) taken as it comes back. Each loads, and then is a fixed point.
TEST_F(SaveGameTest, ASaveFromOutsideLoadsAsTheGameWouldWriteItBack)
{
    const std::string head = "<?xml version=\"1.0\" ?><GameApp version=\"18\" state=\"20\">";
    const std::string longName = "task_" + [] {
        std::string s;
        for (int i = 0; i < 2098; ++i)
            s += "\xc3\xa9";
        return s;
    }(); // 4,201 bytes
    struct Case {
        const char* name;
        std::string list;           // the save's journal element
        std::string task;           // the task it loads
        const char* line;           // what the load says, "" for nothing
    } const cases[] = {
        {"unquoted, ending in a two-byte lead", "<task name=task_bar\xc3/>", "task_bar\xc3\x83",
         "a byte that is not UTF-8 (line 1: \"ame=task_bar\\xC3/></taskObjectsFoun\") is read as a "
         "Windows-1252 character\n"},
        {"near its line's start, shown from there", "\n<task name=\xe9t/>", "\xc3\xa9t",
         "a byte that is not UTF-8 (line 2: \"<task name=\\xE9t/></taskObjectsFoun\") is read as a "
         "Windows-1252 character\n"},
        {"unquoted, ending in a three-byte lead", "<task name=task_bar\xe2/>", "task_bar\xc3\xa2", "is read as a Windows-1252 character"},
        {"quoted Latin-1", "<task name=\"task_caf\xe9\"/>", "task_caf\xc3\xa9", "is read as a Windows-1252 character"},
        {"4,201 bytes of UTF-8", "<task name=\"" + longName + "\"/>", longName.substr(0, 4095), ""},
        {"a character reference's text", "<task name=\"a&amp;#x41;b\"/>", "a&#x41;b", ""},
        {"a reference to no character", "<task name=\"a&#xD800;b\"/>", "a\xc3\xad\xc2\xa0\xe2\x82\xac"
                                                                 "b",
         "a value would not read back as the game writes it (the first at line "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(SavePath(), head + "<taskObjectsFoundList>" + c.list + "</taskObjectsFoundList></GameApp>");
        platform::ScopedLogCapture log;
        ASSERT_TRUE(app->LoadGame(SavePath())) << log.Text();
        EXPECT_FALSE(app->LastLoadSetSaveAside());
        if (*c.line) {
            EXPECT_NE(log.Text().find("SaveGame: " + SavePath() + ": "), std::string::npos) << log.Text();
        }
        EXPECT_NE(log.Text().find(c.line), std::string::npos) << log.Text();
        EXPECT_EQ(app->JournalTasks(), std::vector<std::string>{c.task});
        ASSERT_TRUE(app->SaveGame(SavePath()));
        const std::string written = ReadFile(SavePath());
        EXPECT_TRUE(platform::IsValidUtf8(written));
        ASSERT_TRUE(app->LoadGame(SavePath()));
        EXPECT_EQ(app->JournalTasks(), std::vector<std::string>{c.task});
        ASSERT_TRUE(app->SaveGame(SavePath()));
        EXPECT_EQ(ReadFile(SavePath()), written);
    }
}

// Two journals, two states of one scene: the first of each counts for the reader and the
// writer alike, the others are dropped and named, and the written file holds one of each.
TEST_F(SaveGameTest, OfDuplicatedElementsTheFirstCountsAndTheOthersAreDroppedAndNamed)
{
    WriteFile(SavePath(), "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"20\">\n"
                          "<taskObjectsFoundList><task name=\"first\"/></taskObjectsFoundList>\n"
                          "<Screen_20State><Screen_20State><HiddenObjectGame m_iCurState=\"4\"/></Screen_20State></Screen_20State>\n"
                          "<taskObjectsFoundList><task name=\"stale\"/></taskObjectsFoundList>\n"
                          "<Screen_20State><Screen_20State><HiddenObjectGame m_iCurState=\"2\"/></Screen_20State></Screen_20State>\n"
                          "</GameApp>\n");
    platform::ScopedLogCapture log;
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_NE(log.Text().find("SaveGame: " + SavePath() +
                              ": a second <taskObjectsFoundList> (line 5) is dropped: the first one is the one the "
                              "game reads and writes\n"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find(": a second <Screen_20State> (line 6) is dropped"), std::string::npos) << log.Text();
    EXPECT_EQ(app->JournalTasks(), std::vector<std::string>{"first"});
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iCurState, 4);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    TiXmlDocument doc;
    ASSERT_TRUE(ReadSaveDocument(doc, SavePath()));
    const TiXmlElement* root = doc.FirstChildElement("GameApp");
    EXPECT_EQ(CountChildren(root, "taskObjectsFoundList"), 1);
    EXPECT_EQ(CountChildren(root, "Screen_20State"), 1);
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->JournalTasks(), std::vector<std::string>{"first"});
    EXPECT_EQ(Scene(STATE_SCREEN_06)->m_iCurState, 4);
}

// A task the journal names twice (a line copied by hand): the second is dropped and named as
// a duplicated element is, the journal shows the task once, and the save written after holds
// it once.
TEST_F(SaveGameTest, ATaskTheJournalNamesTwiceIsDroppedAndNamed)
{
    WriteFile(SavePath(), "<?xml version=\"1.0\" ?>\n<GameApp version=\"18\" state=\"20\">\n<taskObjectsFoundList>\n"
                          "<task name=\"first\"/>\n<task name=\"second\"/>\n<task name=\"first\"/>\n"
                          "</taskObjectsFoundList>\n</GameApp>\n");
    platform::ScopedLogCapture log;
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_NE(log.Text().find("SaveGame: " + SavePath() +
                              ": a second <task name=\"first\"> (line 6) is dropped: the first one is the one the "
                              "game reads and writes\n"),
              std::string::npos)
        << log.Text();
    const std::vector<std::string> tasks{"first", "second"};
    EXPECT_EQ(app->JournalTasks(), tasks);
    ASSERT_TRUE(app->SaveGame(SavePath()));
    const std::string written = ReadFile(SavePath());
    EXPECT_EQ(written.find("name=\"first\""), written.rfind("name=\"first\"")) << written;
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->JournalTasks(), tasks);
}

// A save the writer would make larger than the reader takes (3 MB of control bytes, each
// written as "&#x07;") is refused at the load, named and set aside, and never written.
TEST_F(SaveGameTest, ASaveTheWriterWouldMakeTooLargeIsRefusedAtTheLoadAndNeverWritten)
{
    const std::string text = "<GameApp version=\"18\" state=\"20\"><note>" + std::string(3u << 20, '\x07') +
                             "</note></GameApp>";
    WriteFile(SavePath(), text);
    platform::ScopedLogCapture log;
    EXPECT_FALSE(app->LoadGame(SavePath()));
    EXPECT_NE(log.Text().find("SaveGame: " + SavePath() + ": the game would write it back as 18874431 bytes, more "
                              "than the 16777216 bytes it reads; it is kept as " + SavePath() + ".bad\n"),
              std::string::npos)
        << log.Text().substr(0, 400);
    EXPECT_TRUE(app->LastLoadSetSaveAside());
    EXPECT_EQ(std::filesystem::file_size(SavePath() + ".bad"), text.size());

    app->GetSaveRootElement()->LinkEndChild(new TiXmlElement("note"))->LinkEndChild(
        new TiXmlText(std::string(3u << 20, '\x07')));
    EXPECT_FALSE(app->SaveGame(SavePath()));
    EXPECT_FALSE(std::filesystem::exists(SavePath()));
    EXPECT_NE(log.Text().find("the save would be 18874"), std::string::npos) << log.Text().substr(0, 400);
}

TEST_F(SaveGameTest, StateStrIsNeverReadAndAMissingListGivesAnEmptyJournal)
{
    WriteFile(SavePath(), "<?xml version=\"1.0\" ?><GameApp version=\"18\" state=\"22\" stateStr=\"STATE_SCREEN_06\" "
                          "m_bSSPresent=\"5\" />");
    app->SetJournalTasks({"old"});
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->State(), STATE_SCREEN_07);
    EXPECT_TRUE(app->HasLens());
    EXPECT_TRUE(app->JournalTasks().empty());
}

TEST_F(SaveGameTest, AHostileStateDoesNotQuitTheGame)
{
    WriteFile(SavePath(), "<GameApp version=\"18\" state=\"95\" />");
    ASSERT_TRUE(app->LoadGame(SavePath()));
    EXPECT_EQ(app->State(), STATE_SCREEN_01);
}

TEST_F(SaveGameTest, MainStoryProgressAlwaysReadsTheSeFile)
{
    const std::string folder = app->GetUserDataFolder();
    WriteFile(folder + "Ann_se.xml", "<GameApp version=\"18\" SEFinished=\"1\" ProgressScr1=\"0\" ProgressScr7=\"2\" />");
    WriteFile(folder + "Ann_ce.xml", "<GameApp version=\"18\" SEFinished=\"0\" ProgressScr1=\"1\" CurrentChapter=\"10\" />");
    app->Menu()->m_login.SetBonusChapter(true);
    bool se = false, p1 = true, p7 = false;
    app->ReadMainStoryProgress(se, p1, p7);
    EXPECT_TRUE(se);
    EXPECT_FALSE(p1);
    EXPECT_TRUE(p7);
    EXPECT_EQ(app->ReadCurrentChapter(), 10); // the active file: the bonus chapter's
    app->Menu()->m_login.SetBonusChapter(false);
    EXPECT_EQ(app->ReadCurrentChapter(), 0); // no attribute
    std::filesystem::remove(folder + "Ann_se.xml");
    app->ReadMainStoryProgress(se, p1, p7);
    EXPECT_FALSE(se || p1 || p7);
}

TEST_F(SaveGameTest, ChapterTable)
{
    struct Case {
        int r, scene06, scene40;
        bool flag; // the flag the row looks at
        int chapter;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0},  {1, 0, 0, false, 0},  {2, 1, 0, false, 1}, {2, 2, 0, false, 2},
        {3, 0, 0, false, 2},  {4, 0, 0, false, 3},  {4, 0, 0, true, 4},  {5, 0, 0, false, 4},
        {6, 0, 0, false, 5},  {6, 0, 0, true, 6},   {7, 0, 0, false, 6}, {8, 0, 0, false, 7},
        {8, 0, 0, true, 8},   {9, 0, 0, false, 8},  {10, 0, 0, false, 9}, {11, 0, 1, false, 10},
        {11, 0, 0, false, 0}, {-1, 0, 1, false, 10}, {-1, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "R " << c.r << " flag " << c.flag);
        Scene(STATE_SCREEN_06P1)->m_iCurState = c.r;
        Scene(STATE_SCREEN_06)->m_iCurState = c.scene06;
        Scene(STATE_SCREEN_40)->m_iCurState = c.scene40;
        gFlags = TStoryFlags{};
        gFlags.catchMorvaynePlayed06 = c.r == 4 && c.flag;
        gFlags.luringPipeUsed21 = c.r == 6 && c.flag;
        gFlags.trailer1Played30 = c.r == 8 && c.flag;
        EXPECT_EQ(app->ComputeCurrentChapter(), c.chapter);
    }
}

TEST_F(SaveGameTest, ResetProgressEmptiesTheActiveFile)
{
    ASSERT_TRUE(app->SaveGame(SavePath()));
    app->GetSaveRootElement()->LinkEndChild(new TiXmlElement("X"));
    app->ResetProgress();
    EXPECT_EQ(ReadFile(SavePath()), "");
    EXPECT_EQ(app->GetSaveRootElement()->FirstChild(), nullptr);
    // An emptied file starts a new game without being set aside.
    EXPECT_FALSE(app->LoadGame(SavePath()));
    EXPECT_FALSE(app->LastLoadSetSaveAside());
}

// ---- writing and names, without the application ----

TEST(SaveFileTest, KillingTheWriterLeavesThePreviousSaveIntact)
{
    TempDir dir;
    const std::string path = (dir / "Ann_se.xml").string();
    TiXmlDocument oldDoc;
    ASSERT_TRUE(ParseXmlText(oldDoc, "<GameApp version=\"18\" state=\"20\" />"));
    ASSERT_TRUE(WriteSaveDocument(oldDoc, path));
    const std::string before = ReadFile(path);

    TiXmlDocument newDoc;
    std::string big = "<GameApp version=\"18\" state=\"22\">";
    for (int i = 0; i < 2000; ++i)
        big += "<task name=\"task_" + std::to_string(i) + "\" />";
    ASSERT_TRUE(ParseXmlText(newDoc, big + "</GameApp>"));

    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFd[0]);
        gSaveWriteProbe = [&] {
            char c = 'w';
            (void)!::write(pipeFd[1], &c, 1);
            for (;;)
                ::pause(); // killed here, half written
        };
        WriteSaveDocument(newDoc, path);
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    char c = 0;
    ASSERT_EQ(::read(pipeFd[0], &c, 1), 1);
    ::close(pipeFd[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(ReadFile(path), before);
    int temps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        temps += entry.path().filename().string() != "Ann_se.xml";
    EXPECT_EQ(temps, 1); // the half-written temporary file, never under the save's name

    // The next save clears what the killed writer left and replaces the file whole.
    ASSERT_TRUE(WriteSaveDocument(newDoc, path));
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left += entry.path().filename().string() != "Ann_se.xml";
    EXPECT_EQ(left, 0);
    TiXmlDocument back;
    ASSERT_TRUE(ReadSaveDocument(back, path));
    EXPECT_EQ(CountChildren(back.FirstChildElement("GameApp"), "task"), 2000);
}

TEST(SaveFileTest, AFullDiskKeepsTheOldSave)
{
    TempDir dir;
    const std::string path = (dir / "Ann_se.xml").string();
    WriteFile(path, "<GameApp version=\"18\" />");
    TiXmlDocument doc;
    ASSERT_TRUE(ParseXmlText(doc, "<GameApp version=\"18\" state=\"22\" />"));
    {
        ScopedFullDisk full;
        EXPECT_FALSE(WriteSaveDocument(doc, path));
    }
    EXPECT_EQ(ReadFile(path), "<GameApp version=\"18\" />");
}

TEST(SaveFileTest, HugeFilesAreRefusedUnread)
{
    TempDir dir;
    const std::string path = (dir / "big.xml").string();
    WriteFile(path, "<GameApp version=\"18\">" + std::string(size_t(kMaxSaveFileBytes), ' ') + "</GameApp>");
    TiXmlDocument doc;
    EXPECT_FALSE(ReadSaveDocument(doc, path));
}

TEST(SaveFileTest, ASaveHoldingAZeroByteIsRefused)
{
    // Found by the save fuzzer: the parser stopped at the zero byte inside an attribute and the
    // cut-off document loaded, but what the game wrote of it did not read back.
    TempDir dir;
    const std::string path = (dir / "zero.xml").string();
    const char zero[] = "<GameApp version=\"18\" state=\"20\"><S Widget=\"vas\xed\0 2\" /></GameApp>";
    WriteFile(path, std::string(zero, sizeof zero - 1));
    TiXmlDocument doc;
    EXPECT_FALSE(ReadSaveDocument(doc, path));
    WriteFile(path, "<GameApp version=\"18\" state=\"20\"><S Widget=\"vase 2\" /></GameApp>");
    EXPECT_TRUE(ReadSaveDocument(doc, path));
}

TEST(SaveFileTest, PlayerNameRules)
{
    for (const char* good : {"Ann", "Player 2", "\xc3\x89lise", "a.b"})
        EXPECT_TRUE(IsSafePlayerName(good)) << good;
    for (const std::string& bad : std::vector<std::string>{"", "..", "a/b", "a\\b", "../x", "C:", "tab\there", std::string("nul\0x", 5),
                                  ".hidden", "trailing.", " lead", std::string(65, 'a')})
        EXPECT_FALSE(IsSafePlayerName(bad)) << bad;
}

TEST(SaveFileTest, QuickSaveName)
{
    std::tm t{};
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(QuickSaveFileName(t), "0105_070809.xml");
}

TEST_F(SaveGameTest, AnUnsafeNameReachesNoPath)
{
    app->Menu()->m_login.SetPlayerName("../../evil");
    EXPECT_EQ(app->Menu()->GetSaveFilePath(), "");
    EXPECT_EQ(app->Menu()->m_login.GetIniPath(), "");
    bool a = true, b = true, c = true;
    app->ReadMainStoryProgress(a, b, c);
    EXPECT_FALSE(a || b || c);
}
