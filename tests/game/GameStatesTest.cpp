// Switching states: autosave rules, leave and enter of screens, the scene catalogue, the
// per-frame order and the developer keys.
#include "GameFixture.h"

#include "game/ui/Trailer.h"

#include <algorithm>

using namespace gvtest;

namespace {

// Switches a started game straight from state to state and checks which screens are left and
// entered, when the profile is saved and what one frame runs. Recording scenes write each call to
// this log together with the number of saves so far, so a single line shows both the order of
// calls and whether a save came before or after. SetUp installs these scenes before the start and
// empties the log after it. The last fixture runs the game's own catalogue instead.
std::vector<std::string> gLog;
// Raised by the constructor and lowered by the destructor. No SetUp resets it, so a count of 3
// also shows that the scenes of earlier tests were destroyed.
int gLiveScenes = 0;

// A scene that writes what happens to it, with the number of profile saves so far.
class TRecScene : public THiddenObjectGame, public TGameScreen, public TInGameMenuListener {
public:
    TRecScene(int state, bool puzzle) : m_state(state), m_puzzle(puzzle) { ++gLiveScenes; }
    ~TRecScene() override { --gLiveScenes; }
    void Init() override { Note("init"); }
    void Enter() override { Note("enter"); }
    void Update() override { Note("update"); }
    // Goes through SaveState, so a flush and a direct save leave the same log line.
    void FlushState() override { SaveState(); }
    void SaveState() override { Note("savestate"); }
    void Leave() override
    {
        Note("leave");
        TGameScreen::Leave();
    }
    THiddenObjectGame* GetGame() override { return this; }
    // Puzzles report 0, as the game's own do, so the log uses m_state to tell which scene wrote a
    // line.
    int GetStateId() override { return m_puzzle ? 0 : m_state; }
    void CheatComplete() override { Note("cheat"); }
    void OnExitToMenu() override { ExitSceneToMenu(); }

private:
    void Note(const char* what)
    {
        // A scene may write a note while there is no application; the count is then 0.
        const int saves = GetGameApp() ? GetGameApp()->Menu()->saveProfileCalls : 0;
        gLog.push_back(std::to_string(m_state) + " " + what + " saves=" + std::to_string(saves));
    }
    int m_state;
    bool m_puzzle;
};

// The catalogue takes plain function pointers, which cannot carry data, so the state and the
// puzzle mark are template arguments and each pair gets a function of its own.
template <int State, bool Puzzle>
THiddenObjectGame* MakeRec()
{
    return new TRecScene(State, Puzzle);
}

class GameStatesTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        gLog.clear();
        SetSceneCatalogue({{STATE_SCREEN_06, &MakeRec<STATE_SCREEN_06, false>},
                           {STATE_SCREEN_07, &MakeRec<STATE_SCREEN_07, false>},
                           {STATE_SCREEN_08P2, &MakeRec<STATE_SCREEN_08P2, true>}});
        // 3000 frames at 30 a second last 100 seconds, so the first logo is still playing during a
        // test and its end cannot switch the state by itself.
        PutStartFiles(true, 3000);
        StartApp();
        gLog.clear();
    }
    int Saves() const { return app->Menu()->saveProfileCalls; }
    // The log lines of one operation kind.
    std::vector<std::string> Only(const char* what) const
    {
        std::vector<std::string> out;
        // Looks for the word anywhere in the line, so "save" would match every line through its "
        // saves=" part.
        for (const std::string& line : gLog)
            if (line.find(what) != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(GameStatesTest, AutosaveBeforeLeavingAndAfterEnteringASceneState)
{
    app->SwitchState(STATE_SCREEN_06, false);
    // The count is still 0 at the enter: leaving the logo state saved nothing, and the save for
    // the new state comes after its enter.
    EXPECT_EQ(gLog, (std::vector<std::string>{"20 enter saves=0"}));
    EXPECT_EQ(Saves(), 1); // under the new state, after its enter

    gLog.clear();
    app->SwitchState(STATE_SCREEN_07, false);
    // Saved under 20 before its leave, then under 22 after the enter.
    EXPECT_EQ(gLog, (std::vector<std::string>{"20 leave saves=2", "20 savestate saves=2", "22 enter saves=2"}));
    EXPECT_EQ(Saves(), 3);
}

TEST_F(GameStatesTest, TheSameStateReentersWithoutAutosave)
{
    app->SwitchState(STATE_SCREEN_06, false);
    const int before = Saves();
    gLog.clear();
    app->SwitchState(STATE_SCREEN_06, false);
    // The count stays at 1 through all three lines, so neither the save before leaving nor the one
    // after entering took place.
    EXPECT_EQ(gLog, (std::vector<std::string>{"20 leave saves=1", "20 savestate saves=1", "20 enter saves=1"}));
    EXPECT_EQ(Saves(), before);
}

TEST_F(GameStatesTest, ExemptStatesNeverAutosave)
{
    struct Case {
        int from, to;
        int saves; // profile saves of the switch
    };
    // STATE_SCREEN_08P2 and STATE_SCREEN_53 are exempt on both sides of a switch. From 06 to 08P2
    // the one save is for leaving 06; from 08P2 to 07 it is for entering 07; between the two
    // exempt states there is none.
    for (const Case& c : {Case{STATE_SCREEN_06, STATE_SCREEN_08P2, 1}, Case{STATE_SCREEN_08P2, STATE_SCREEN_07, 1},
                          Case{STATE_SCREEN_07, STATE_SCREEN_53, 1}, Case{STATE_SCREEN_53, STATE_SCREEN_06, 1},
                          Case{STATE_SCREEN_08P2, STATE_SCREEN_53, 0}}) {
        app->SwitchState(c.from, true);
        // Read after the preparing switch, which can itself save: the last case starts by leaving
        // STATE_SCREEN_06.
        const int before = Saves();
        app->SwitchState(c.to, false);
        EXPECT_EQ(Saves() - before, c.saves) << c.from << " -> " << c.to;
    }
}

TEST_F(GameStatesTest, NoAutoSaveSkipsOnlyTheSaveAfterEntering)
{
    app->SwitchState(STATE_SCREEN_06, true);
    EXPECT_EQ(Saves(), 0);
    app->SwitchState(STATE_SCREEN_07, true);
    EXPECT_EQ(Saves(), 1); // still saved under 20 before leaving it
    EXPECT_EQ(Only("leave"), (std::vector<std::string>{"20 leave saves=1"}));
}

TEST_F(GameStatesTest, StatesWithoutSceneLeaveNoCurrentScreen)
{
    for (int state : {STATE_SCREEN_01G1, STATE_SCREEN_53, STATE_SCREEN_01 /* not in this catalogue */}) {
        // Gives the application a current screen again, so the null below comes from the switch
        // being tested.
        app->SwitchState(STATE_SCREEN_06, false);
        app->SwitchState(state, false);
        EXPECT_EQ(app->CurrentScreen(), nullptr) << state;
        EXPECT_EQ(app->State(), state);
    }
}

TEST_F(GameStatesTest, CutSceneStatesStartTheirPlayerAndEnterNoScreen)
{
    app->SwitchState(STATE_SCREEN_06, false);
    const int before = Saves();
    app->SwitchState(STATE_TRAILER1, false);
    EXPECT_EQ(Saves(), before + 1); // only the save under the scene being left
    EXPECT_EQ(app->CurrentScreen(), nullptr);
    EXPECT_EQ(app->State(), STATE_TRAILER1);
    ASSERT_NE(app->TrailerOfState(STATE_TRAILER1), nullptr);
    EXPECT_TRUE(app->TrailerOfState(STATE_TRAILER1)->IsRunning());
    // The skip button ends it, after the fade-out, in the state given at its creation.
    hxRegisterCallback::Run("TrailerSkipBtn1", nullptr);
    // A step moves the clock 34 ms, so 40 steps allow 1360 ms; the 10-frame fade-out file of
    // PutStartFiles lasts about 333 ms.
    EXPECT_TRUE(RunUntilState(STATE_SCREEN_01, 40));
}

TEST_F(GameStatesTest, LeavingStopsAnimationsAndTheEffects)
{
    Put("screen\\anim.xml", AnimationXml(300));
    app->SwitchState(STATE_SCREEN_06, false);
    ASSERT_TRUE(GameAnim::Play("screen\\anim.xml", nullptr, true));
    const int stops = app->Effects().stopCount;
    app->SwitchState(STATE_SCREEN_07, false);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\anim.xml"));
    EXPECT_EQ(app->Effects().stopCount, stops + 1);
}

TEST_F(GameStatesTest, CreateScenesTwiceGivesFreshScenesAndResetsTheNewGameParts)
{
    EXPECT_EQ(gLiveScenes, 3);
    const std::vector<THiddenObjectGame*> first = app->Scenes();
    app->SetHasLens(true);
    app->SetHasMap(true);
    app->SetJournalTasks({"a", "b"});
    app->CreateScenes();
    // Still 3 and not 6: the second creation destroys the earlier scenes.
    EXPECT_EQ(gLiveScenes, 3);
    EXPECT_EQ(app->Scenes().size(), 3u);
    EXPECT_FALSE(app->HasLens());
    EXPECT_FALSE(app->HasMap());
    EXPECT_EQ(app->JournalTasks(), (std::vector<std::string>{"task_empty"}));
    ASSERT_NE(app->Voice(), nullptr);
    ASSERT_NE(app->TrailerOfState(STATE_TRAILER3), nullptr);
    app->DestroyScenes();
    // The second call finds nothing left to destroy and must do no harm.
    app->DestroyScenes();
    EXPECT_EQ(gLiveScenes, 0);
    EXPECT_EQ(app->Voice(), nullptr);
}

TEST_F(GameStatesTest, OnFrameRunsItsStepsInOrder)
{
    app->SwitchState(STATE_SCREEN_06, false);
    std::vector<std::string> steps;
    app->frameProbe = [&](const char* step) { steps.push_back(step); };
    gLog.clear();
    // The scene's own update comes between the "screen" step and the main menu's.
    auto probe = app->frameProbe;
    // Calls the copy of the first probe. Calling app->frameProbe here would reach this same lambda
    // and never return.
    app->frameProbe = [&](const char* step) {
        probe(step);
        gLog.push_back(step);
    };
    Frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"quicksave", "reload", "count", "trim", "boxes", "menu-dialogs",
                                               "found-window", "frame-message", "animations", "video", "screen",
                                               "menu", "interface", "zoom-clips", "trailer", "holding-window", "pause",
                                               "loading"}));
    const auto screen = std::find(gLog.begin(), gLog.end(), "screen");
    ASSERT_NE(screen, gLog.end());
    ASSERT_NE(screen + 1, gLog.end());
    EXPECT_EQ(*(screen + 1), "20 update saves=1");
    EXPECT_EQ(*(screen + 2), "menu");
}

TEST_F(GameStatesTest, PauseOfTheInGameMenuFreezesTheGameClock)
{
    app->SwitchState(STATE_SCREEN_06, false);
    app->InGameMenu().m_bFastMenuShown = true;
    // The pause is taken up by a step of the frame, so one frame must run before the time is read
    // as frozen.
    Frames(1);
    const double frozen = GetGameTime();
    Frames(10);
    EXPECT_TRUE(hxGameClock::IsPaused());
    EXPECT_DOUBLE_EQ(GetGameTime(), frozen);
    // The game clock is shared by the whole program, so a pause left on would reach the next test.
    hxGameClock::Resume();
}

TEST_F(GameStatesTest, DeveloperKeysOnlyForDeveloperNamesAndNeverInTheMainMenu)
{
    app->SetDeveloperNames({"zuzadizo"}, {"wolvbrimzax"});
    struct Case {
        const char* name;
        int state;
        int hints; // forced hints after pressing H
    };
    // A name from either list enables the keys, and its case must match: Zuzadizo gets no hint. A
    // developer name does not help in the main menu or a trailer.
    for (const Case& c : {Case{"zuzadizo", STATE_SCREEN_06, 1}, Case{"wolvbrimzax", STATE_SCREEN_06, 1},
                          Case{"Zuzadizo", STATE_SCREEN_06, 0}, Case{"player", STATE_SCREEN_06, 0},
                          Case{"zuzadizo", STATE_MAIN_MENU, 0}, Case{"zuzadizo", STATE_TRAILER2, 0}}) {
        app->Menu()->m_login.SetPlayerName(c.name);
        app->SwitchState(c.state, false);
        const int before = app->HintManager().forcedHints;
        Key('H');
        Frames(1);
        EXPECT_EQ(app->HintManager().forcedHints - before, c.hints) << c.name << " in " << c.state;
    }
    app->Menu()->m_login.SetPlayerName("zuzadizo");
    app->SwitchState(STATE_SCREEN_07, false);
    gLog.clear();
    // The three keys wait in the input queue and are all handled in the single frame below.
    Key(' ');
    Key(9);
    Key('S');
    Frames(1);
    EXPECT_EQ(Only("cheat"), (std::vector<std::string>{"22 cheat saves=" + std::to_string(Saves())}));
    EXPECT_TRUE(app->ShowsDebugOutlines());
    EXPECT_EQ(app->HintManager().forcedSkips, 1);
}

TEST_F(GameStatesTest, NoDeveloperNamesByDefault)
{
    app->Menu()->m_login.SetPlayerName("wolvbrimzax");
    EXPECT_FALSE(app->IsDeveloperProfile());
    EXPECT_FALSE(app->IsCheaterProfile());
}

TEST_F(GameStatesTest, DeveloperNamesComeFromTheGameIni)
{
    Put("game.ini", "[Developer]\nCheatProfiles= zuzadizo , other\nQuickSaveProfiles=wolvbrimzax\n");
    const std::string ini = (data / "game.ini").string();
    // The list is split at commas and the spaces around a name are dropped; a key that is not
    // there gives an empty list.
    EXPECT_EQ(ReadDeveloperNames(ini, "CheatProfiles"), (std::vector<std::string>{"zuzadizo", "other"}));
    EXPECT_EQ(ReadDeveloperNames(ini, "QuickSaveProfiles"), (std::vector<std::string>{"wolvbrimzax"}));
    EXPECT_TRUE(ReadDeveloperNames(ini, "Missing").empty());
}

TEST_F(GameStatesTest, SaveRootIsTheEmptyGameAppElement)
{
    TiXmlElement* root = app->GetSaveRootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->FirstChild(), nullptr);
    root->LinkEndChild(new TiXmlElement("Something"));
    app->ResetSaveDocument();
    // The root is asked for again, since the reset may have replaced the element that the old
    // pointer names.
    ASSERT_NE(app->GetSaveRootElement(), nullptr);
    EXPECT_EQ(app->GetSaveRootElement()->FirstChild(), nullptr);
}

// The game's own catalogue.
class SceneCatalogueTest : public GameFixture {};

TEST_F(SceneCatalogueTest, EveryStateHasItsSceneAndPuzzlesReportStateZero)
{
    InstallScenes();
    PutStartFiles();
    StartApp();
    EXPECT_EQ(app->Scenes().size(), 81u);
    int puzzles = 0;
    for (int state = STATE_SCREEN_01; state <= STATE_SCREEN_54; ++state) {
        THiddenObjectGame* scene = app->GetScene(state);
        if (state == STATE_SCREEN_01G1 || state == STATE_SCREEN_53) {
            EXPECT_EQ(scene, nullptr);
            continue;
        }
        ASSERT_NE(scene, nullptr) << state;
        TGameScreen* screen = SceneScreen(scene);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->GetGame(), scene);
        // STATE_SCREEN_ has 13 characters, so the search starts at the number: STATE_SCREEN_17P1
        // has its P at index 15 and is a puzzle, STATE_SCREEN_17H1 has none.
        const bool puzzle = std::string(GetStateName(state)).find('P', 13) != std::string::npos;
        puzzles += puzzle;
        EXPECT_EQ(screen->GetStateId(), puzzle ? 0 : state) << GetStateName(state);
        app->SwitchState(state, false);
        EXPECT_EQ(app->CurrentScreen(), screen);
        // The cast gives null for a scene that is no listener, so this also checks that the menu
        // does not keep the listener of the scene before.
        EXPECT_EQ(app->InGameMenu().GetListener(), dynamic_cast<TInGameMenuListener*>(scene)) << GetStateName(state);
    }
    EXPECT_EQ(puzzles, 20);
    // TScreen_17P1 is made before TScreen_17H1.
    const auto& order = app->Scenes();
    const auto h1 = std::find(order.begin(), order.end(), app->GetScene(STATE_SCREEN_17H1));
    const auto p1 = std::find(order.begin(), order.end(), app->GetScene(STATE_SCREEN_17P1));
    // Both iterators point into the same list, so the smaller one is the scene made earlier.
    EXPECT_LT(p1, h1);
}

} // namespace
