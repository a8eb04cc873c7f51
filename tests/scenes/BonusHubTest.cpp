// The bonus hub and what lies behind its doors: the code machine (its wheels, its A/B lines, the
// nine tries and the lost tenth, the machine put back at its start by a load, the skip), the hub's
// cut-scene and doors, the hub's two find lists and the police car's close-up.
#include "game/GameAnim.h"
#include "scenes/bonus/Screen_52.h"
#include "scenes/bonus/Screen_52H1.h"
#include "scenes/bonus/Screen_52P1.h"
#include "scenes/bonus/Screen_54.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Looks a name up in the scene's own target list, not in the widget tree. A hot spot that was
// dropped for good thus gives false here, while Visible speaks of the picture.
bool Registered(THiddenObjectGame& scene, const std::string& name)
{
    const auto& t = scene.Targets();
    return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
}

// ---- the records ----

class BonusHubRecords : public SceneTest {};

// Fixes the layout of the saved records. Each pass enters a scene, runs its saved animations,
// leaves it, and compares the names in the record with the lists below. The comparison is of
// vectors, so a renamed, added or reordered attribute or child fails just as a missing one does.
TEST_F(BonusHubRecords, EachSceneWritesItsMembersAndAnimationsInTheirOrder)
{
    // The outer and inner names are the same for three of the scenes but differ for the machine,
    // whose record is Screen_52P1 inside SCREEN_52P1_State.
    const struct {
        int state;
        const char* outer;
        const char* inner;
        std::vector<std::string> attributes;
        std::vector<std::string> children;
    } cases[] = {
        {STATE_SCREEN_52, "Screen_52State", "Screen_52State", {"version"}, {"HiddenObjectGame"}},
        {STATE_SCREEN_52H1,
         "Screen_52H1State",
         "Screen_52H1State",
         {"version"},
         {"use_copper_ape", "use_horseshoe", "use_gramophone", "use_card", "HiddenObjectGame"}},
        {STATE_SCREEN_52P1,
         "SCREEN_52P1_State",
         "Screen_52P1",
         {"version", "m_fSkipPassedTime", "m_bFileUsed", "m_bRedPuzzleUsed", "m_bGreenPuzzleUsed",
          "m_bBluePuzzleUsed", "m_iTriesCnt"},
         {"use_file", "use_red_puzzle", "use_green_puzzle", "use_blue_puzzle", "mg_start", "mg_win",
          "HiddenObjectGame"}},
        {STATE_SCREEN_54,
         "Screen_54State",
         "Screen_54State",
         {"version", "m_bZoom1", "m_bKlaxonTaken", "m_bScrewdriverUsed", "m_bPicklockUsed", "m_bBoxClosetClicked",
          "m_bRedPuzzleTaken", "m_bBluePuzzleTaken"},
         {"ani_screwdriver", "ani_picklock", "ani_box", "HiddenObjectGame"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outer);
        NewGame();
        // Every animation that is saved has run once, so that each writes its state.
        SwitchTo(c.state);
        Seconds(0.8);
        // GetScene is cast down because the saved animations belong to TChapterScene. The cast
        // gives null if the scene is of another type, hence the assertion before its first use.
        auto* scene = dynamic_cast<TChapterScene*>(app->GetScene(c.state));
        ASSERT_NE(scene, nullptr);
        for (const auto& a : scene->SavedAnimations())
            scene->PlaySavedAnimation(a.name);
        Seconds(1.5);
        // The record is read after the scene has been left, so the destination must differ from
        // the scene under test: the hub goes to the car, and the other three go to the hub.
        SwitchTo(STATE_SCREEN_52 == c.state ? STATE_SCREEN_54 : STATE_SCREEN_52);
        TiXmlElement* record = SavedRecord(c.outer, c.inner);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(AttributeNames(record), c.attributes);
        EXPECT_EQ(ChildNames(record), c.children);
    }
}

// ---- the code machine ----

class HubCodeMachine : public SceneTest {
protected:
    TScreen_52P1& P() { return Scene<TScreen_52P1>(STATE_SCREEN_52P1); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_52P1);
        Seconds(0.8);
    }
    // The cover filed open and the three pieces fitted, through the hot spots.
    void Repair()
    {
        // ASSERT_TRUE in a helper returns from the helper alone. If a click fails here the calling
        // test runs on, so a first failure inside Repair can bring later ones with it.
        Carry("inventory_CE_file", "File");
        ASSERT_TRUE(Click("Target_use_file"));
        for (const char* piece : {"inventory_CE_blue_puzzle", "inventory_CE_red_puzzle", "inventory_CE_green_puzzle"}) {
            Carry(piece);
            ASSERT_TRUE(Click("Target_use_puzzles"));
        }
    }
    // Repair needs the machine's scene on screen, so Enter comes first. The second afterwards lets
    // the start of the machine pass before a test clicks its wheels and buttons.
    void EnterRunning(int difficulty = 1)
    {
        Enter(difficulty);
        Repair();
        Seconds(1);
    }
    // The digit wheel k shows (its frame, a float property).
    std::string Wheel(int k)
    {
        const std::string frame = Prop("numbers_" + std::to_string(k), "TileAnimFrameIndex");
        // The property is text holding a float, so a frame such as "5.0" becomes 5 and then "5".
        // An empty text is handed back as it is, because std::stof throws when there is no number
        // to read.
        return frame.empty() ? frame : std::to_string(int(std::stof(frame)));
    }
    // Clicks wheels 1, 3 and 4 in turn until each shows its digit. Wheel 2 does not turn, so the
    // second digit asked for must be 9. From 5976 to 1928, wheel 1 goes 5, 8, 0, 1, passing over
    // the digits the other wheels show. Ten clicks per wheel bound the loop, so a digit that
    // cannot be reached ends in the final assertion and not in an endless loop. Wheels count from
    // 1 and the string from 0, hence k - 1.
    void TurnTo(const std::string& digits)
    {
        for (int k : {1, 3, 4})
            for (int guard = 0; guard < 10 && P().m_strDigits[size_t(k - 1)] != digits[size_t(k - 1)]; ++guard)
                ASSERT_TRUE(Click("Target_numbers_" + std::to_string(k)));
        ASSERT_EQ(P().m_strDigits, digits);
    }
    // Compares both the members and what the widgets show, since a reset that cleared one without
    // the other would leave the player looking at old rows. The counter shows the tries left, so 0
    // used tries read as "10".
    void ExpectAtStart()
    {
        EXPECT_EQ(P().m_strDigits, "5976");
        EXPECT_EQ(P().m_iTriesCnt, 0);
        EXPECT_EQ(Prop("tryes_counter", "Text"), "10");
        for (int n = 1; n <= TScreen_52P1::kRows; ++n) {
            EXPECT_EQ(Prop("G_" + std::to_string(n), "Text"), "") << n;
            EXPECT_EQ(Prop("R_" + std::to_string(n), "Text"), "") << n;
        }
        // The expected digit is picked from the literal by index: k = 1 gives '5' and k = 4 gives
        // '6', each made into a string of one character to match Wheel.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Wheel(k), std::string(1, "5976"[k - 1]));
    }
};

// Follows the repair from the untouched cover to the running machine. The file and the pieces
// leave the inventory when used, and a spot is unregistered once its work is done. The wheels' hot
// spots appear with the third piece, whichever colour that is.
TEST_F(HubCodeMachine, TheFileAndThePiecesInAnyOrderStartTheMachine)
{
    Enter();
    EXPECT_FALSE(Visible("Target_numbers_1"));
    ASSERT_TRUE(Click("Target_use_file"));
    EXPECT_EQ(app->HintWindow().Text(), "Screwed tight.");
    Carry("inventory_CE_red_puzzle", "Red Puzzle");
    ASSERT_TRUE(Click("Target_use_file"));
    EXPECT_FALSE(P().m_bFileUsed) << "another item does nothing";
    // The red piece is still on the cursor after the refused click, so it is let go before the
    // file is taken up.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    Carry("inventory_CE_file", "File");
    ASSERT_TRUE(Click("Target_use_file"));
    EXPECT_TRUE(P().m_bFileUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_file"));
    EXPECT_FALSE(Registered(P(), "Target_use_file"));
    ASSERT_TRUE(Click("Target_use_puzzles"));
    EXPECT_EQ(app->HintWindow().Text(), "Some puzzles are missing: red, green, blue.");
    for (const char* piece : {"inventory_CE_green_puzzle", "inventory_CE_red_puzzle"}) {
        Carry(piece);
        ASSERT_TRUE(Click("Target_use_puzzles"));
        EXPECT_FALSE(app->Inventory().HasItem(piece));
    }
    // Two of the three pieces are in place: the state must not move on yet, and the hint button
    // must not have become a skip button.
    EXPECT_EQ(P().m_iCurState, TScreen_52P1::kWaiting);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Carry("inventory_CE_blue_puzzle", "Blue Puzzle");
    ASSERT_TRUE(Click("Target_use_puzzles"));
    EXPECT_EQ(P().m_iCurState, TScreen_52P1::kInPlay);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_FALSE(Registered(P(), "Target_use_puzzles"));
    EXPECT_TRUE(Visible("Target_numbers_1"));
    // rfind with position 0 looks for the text at the very start, so this checks the beginning of
    // the line and leaves the rest of it free.
    EXPECT_EQ(app->InGameMenu().GetFinalAction().rfind("Crack the code for this machine.", 0), 0u);
}

TEST_F(HubCodeMachine, WheelOneSkipsTheOthersDigitsAndWheelTwoNeverTurns)
{
    EnterRunning();
    std::string shown;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(Click("Target_numbers_1"));
        shown += Wheel(1);
    }
    // With 9, 7 and 6 on the other wheels, the first wheel has seven digits left to show. From 5
    // it passes over 6 and 7 to 8, over 9 to 0, then counts up to 5, and the eighth click starts
    // the round again at 8.
    EXPECT_EQ(shown, "80123458");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Click("Target_numbers_2"));
    EXPECT_EQ(Wheel(2), "9");
    EXPECT_EQ(P().m_strDigits.substr(1), "976");
}

// The code is 1928. For 1298 the 1 and the 8 are in place (2B), while the 2 and the 9 occur at
// other places (2A). For 5976 just the 9 fits, and it is in place: 0A 1B. A digit in place counts
// as B and is not counted again as A, so the two numbers together never exceed four.
TEST_F(HubCodeMachine, TheLinesCountDigitsElsewhereAsAAndInPlaceAsB)
{
    NewGame();
    const struct {
        const char* digits;
        const char* line;
    } cases[] = {
        {"5976", "0A 1B"}, {"1298", "2A 2B"}, {"8912", "3A 1B"}, {"2981", "3A 1B"}, {"1928", "0A 4B"}, {"0934", "0A 1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        // The reset comes first so that the results of the previous case are gone and the single
        // entry checked below is this case's own. The digits are set after it because the
        // machine's start has digits of its own.
        P().ResetCode();
        P().m_strDigits = c.digits;
        P().Try();
        ASSERT_EQ(P().m_vResults.size(), 1u);
        EXPECT_EQ(P().m_vResults[0], c.line);
        EXPECT_EQ(P().m_vTriedDigits[0], c.digits);
    }
}

TEST_F(HubCodeMachine, TheFirstTryPrintsItsRowAndTheCounterCountsDown)
{
    EnterRunning();
    ASSERT_TRUE(Click("CHECK_button"));
    // The G column holds the answer and the R column the digits that were tried, both on the row
    // of that try. The start digits 5976 share the 9 with the code, hence 0A 1B.
    EXPECT_EQ(Prop("G_1", "Text"), "0A 1B");
    EXPECT_EQ(Prop("R_1", "Text"), "5976");
    EXPECT_EQ(Prop("G_2", "Text"), "");
    EXPECT_EQ(Prop("tryes_counter", "Text"), "9");
}

// Pins the limit on both sides. After 8 wrong tries the right digits are the ninth press and win.
// After 9 they are the tenth press, which loses although the digits are right, and the machine
// goes back to its start still in play.
TEST_F(HubCodeMachine, TheRightDigitsWinOnTheNinthTryButTheTenthPressLoses)
{
    for (int wrongTries : {8, 9}) {
        SCOPED_TRACE(wrongTries);
        // Each pass starts a new game, so tries of the first pass do not count in the second. The
        // wrong tries are simply the start digits checked again and again.
        EnterRunning();
        for (int i = 0; i < wrongTries; ++i)
            ASSERT_TRUE(Click("CHECK_button"));
        TurnTo("1928");
        ASSERT_TRUE(Click("CHECK_button"));
        if (wrongTries == 8) {
            EXPECT_EQ(P().m_iCurState, TScreen_52P1::kSolved);
            EXPECT_EQ(Prop("G_9", "Text"), "0A 4B");
            EXPECT_FALSE(app->HintManager().IsSkipMode());
            EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
            // The two waits bracket the return: after 1.5 s the win is still on screen, and after
            // 3 s in all the hub has taken over.
            Seconds(1.5);
            EXPECT_EQ(app->State(), STATE_SCREEN_52P1);
            Seconds(1.5);
            EXPECT_EQ(app->State(), STATE_SCREEN_52);
        } else {
            EXPECT_EQ(P().m_iCurState, TScreen_52P1::kInPlay);
            EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_52_p1\\mg_lose.xml"));
            ExpectAtStart();
        }
    }
}

// The button and a load must end in the same state. A wheel is turned and two tries are spent
// first, so the digits, rows and counter all have something to lose.
TEST_F(HubCodeMachine, ResetAndEveryLoadPutTheMachineBackAtItsStart)
{
    for (bool reload : {false, true}) {
        SCOPED_TRACE(reload);
        EnterRunning();
        ASSERT_TRUE(Click("Target_numbers_3"));
        ASSERT_TRUE(Click("CHECK_button"));
        ASSERT_TRUE(Click("CHECK_button"));
        ASSERT_EQ(Prop("tryes_counter", "Text"), "8");
        if (reload) {
            ASSERT_TRUE(Reload());
            Seconds(0.8);
            EXPECT_EQ(Saved("SCREEN_52P1_State", "Screen_52P1", "m_iTriesCnt"), "2") << "written, never read back";
            // The load undoes the tries but not the repair: the machine is still in play and can
            // still be skipped.
            EXPECT_EQ(P().m_iCurState, TScreen_52P1::kInPlay);
            EXPECT_TRUE(app->HintManager().IsSkipMode());
        } else {
            ASSERT_TRUE(Click("RESET_button"));
        }
        ExpectAtStart();
    }
}

TEST_F(HubCodeMachine, TheSkipSolvesAtOnceAndReturnsToTheHubTwoSecondsLater)
{
    Enter(1);
    // Set before the repair, which is what turns the hint button into the skip button, so that the
    // click below finds the waiting time already served.
    P().m_fSkipPassedTime = 60.0f; // the skip time has run in earlier visits
    Repair();
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    ASSERT_TRUE(Click("GAMEMENU_R_HINTSKIP_button"));
    EXPECT_EQ(P().m_iCurState, TScreen_52P1::kSolved);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_52_p1\\mg_win.xml"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_52P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_52);
}

// A hint needs an item that can be used now. One piece is enough to point at the pieces' place,
// but not before the file has done its work and left the inventory. The recorder is cleared
// between steps so that an old name cannot pass for a new one.
TEST_F(HubCodeMachine, HintsPointAtTheFileThenAtThePiecesPlace)
{
    Enter();
    HintRecorder hints;
    P().SetHintManager(&hints);
    EXPECT_FALSE(P().MakeHint()) << "nothing carried that fits";
    GiveItem("inventory_CE_file", "File");
    EXPECT_TRUE(P().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_file");
    Carry("inventory_CE_file");
    ASSERT_TRUE(Click("Target_use_file"));
    hints.Clear();
    EXPECT_FALSE(P().MakeHint());
    GiveItem("inventory_CE_green_puzzle", "Green Puzzle");
    EXPECT_TRUE(P().MakeHint());
    EXPECT_EQ(hints.first, "Target_use_puzzles");
}

// ---- the hub ----

class BonusHub : public SceneTest {
protected:
    TScreen_52& S() { return Scene<TScreen_52>(STATE_SCREEN_52); }
    TScreen_52P1& P() { return Scene<TScreen_52P1>(STATE_SCREEN_52P1); }
    TScreen_52H1& H() { return Scene<TScreen_52H1>(STATE_SCREEN_52H1); }

    // State 1 stands for a cut-scene that has already ended. It is set after NewGame and before
    // the switch, because the hub decides on entry whether to play it; by default the tests skip
    // it.
    void Enter(int difficulty = 1, bool cutSceneDone = true)
    {
        NewGame(difficulty);
        S().m_iCurState = cutSceneDone ? 1 : 0;
        SwitchTo(STATE_SCREEN_52);
        Seconds(0.8);
    }
};

// The cut-scene is recognised by its back widget, which exists while it plays and is gone
// afterwards. State 0 must survive leaving early, and state 1 must hold both for a later entry and
// for a load.
TEST_F(BonusHub, TheCutScenePlaysOnEachEntryUntilItHasEndedOnce)
{
    Enter(1, false);
    EXPECT_NE(Widget("Trailer_52_1_back"), nullptr);
    // Left before its end: the next entry starts it again.
    SwitchTo(STATE_SCREEN_54);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, 0);
    SwitchTo(STATE_SCREEN_52);
    Seconds(0.8);
    EXPECT_NE(Widget("Trailer_52_1_back"), nullptr);
    Seconds(3);
    EXPECT_EQ(Widget("Trailer_52_1_back"), nullptr);
    EXPECT_EQ(S().m_iCurState, 1);
    SwitchTo(STATE_SCREEN_54);
    SwitchTo(STATE_SCREEN_52);
    Seconds(0.8);
    EXPECT_EQ(Widget("Trailer_52_1_back"), nullptr);
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(Widget("Trailer_52_1_back"), nullptr);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(BonusHub, TheSolvedMachineOpensTheDoorToTheDiaryRoom)
{
    for (bool solved : {false, true}) {
        SCOPED_TRACE(solved);
        NewGame();
        S().m_iCurState = 1;
        // The unsolved case uses a machine that is already running, which shows that a finished
        // repair alone does not open the door. The state is set before the hub is entered, since
        // the entry chooses which widgets to show.
        P().m_iCurState = solved ? TScreen_52P1::kSolved : TScreen_52P1::kInPlay;
        SwitchTo(STATE_SCREEN_52);
        Seconds(0.8);
        EXPECT_EQ(Visible("door_closed"), !solved);
        EXPECT_EQ(Visible("Target_Screen_52_p1"), !solved);
        EXPECT_EQ(Visible("Particle_Screen_52_p1"), !solved);
        EXPECT_EQ(Visible("Target_Screen_44"), solved);
        EXPECT_TRUE(Visible("Target_Screen_54"));
    }
}

// The difficulty decides about the sparkles but not about the hot spot: the way to the hidden
// objects stays open at levels 2 and 3, it is just no longer marked.
TEST_F(BonusHub, NoSparkleShowsAboveTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        EXPECT_TRUE(Visible("Target_Screen_52_h1")) << "the first list is waiting";
        EXPECT_EQ(Visible("Particle_Screen_52_h1"), difficulty == 1);
        EXPECT_EQ(Visible("Particle_Screen_52_p1"), difficulty == 1);
    }
}

TEST_F(BonusHub, TheWalkThroughTheHubHearsOfBothSubScenes)
{
    NewGame();
    THiddenObjectGame* hub = app->GetScene(STATE_SCREEN_52);
    // Asked from the frozen room with the first list waiting.
    EXPECT_TRUE(THiddenObjectGame::SceneHasPendingActions(151, hub));
    // The list's reward given and the machine not cracked: only the machine's work is left.
    H().m_iCurState = THiddenObjectScene::kBetweenLists;
    // The car's blue piece can be taken without a tool and so counts as work. It is marked as
    // taken to leave the machine as the one place that could still answer.
    Scene<TScreen_54>(STATE_SCREEN_54).m_bBluePuzzleTaken = true;
    EXPECT_FALSE(THiddenObjectGame::SceneHasPendingActions(151, hub));
    GiveItem("inventory_CE_file", "File");
    EXPECT_TRUE(THiddenObjectGame::SceneHasPendingActions(151, hub)) << "the machine keeps a walk of its own";
    std::vector<int> visited;
    EXPECT_TRUE(hub->HasPendingActions(visited));
    // The walk notes a key for each scene it asks, and the vector comparison fixes the order, with
    // the machine's own key last. CollectScreens, given an empty vector, adds the hub's 152 and
    // none of the sub-scenes.
    EXPECT_EQ(visited, (std::vector<int>{152, 1521, TScreen_52P1::kWalkKey}));
    visited.clear();
    hub->CollectScreens(visited);
    EXPECT_EQ(visited, std::vector<int>{152});
}

// Each door is tried twice, first with an item on the cursor and then without. The wait of 1.5 s
// after the first click matters: a scene change that started late would otherwise be missed.
TEST_F(BonusHub, TheDoorsLeadOnAndBackAndACarriedItemHoldsThemShut)
{
    const struct {
        const char* door;
        int state;
    } doors[] = {{"Target_Screen_52_p1", STATE_SCREEN_52P1},
                 {"Target_Screen_52_h1", STATE_SCREEN_52H1},
                 {"Target_Screen_54", STATE_SCREEN_54}};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.door);
        Enter();
        Carry("inventory_CE_lock_pick", "Lock Pick");
        ASSERT_TRUE(Click(d.door));
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_52);
        app->GameCursor().AttachWidget(nullptr, 0, false);
        ASSERT_TRUE(Click(d.door));
        Seconds(1.5);
        EXPECT_EQ(app->State(), d.state);
        ASSERT_TRUE(Click("Target_Back"));
        Seconds(1.5);
        EXPECT_EQ(app->State(), STATE_SCREEN_52);
        EXPECT_EQ(MissingData(), "");
    }
}

TEST_F(BonusHub, TheHintGoesToTheFirstDoorWithWork)
{
    Enter();
    HintRecorder hints;
    S().SetHintManager(&hints);
    // False does not mean that there was no hint: the recorder still gets the door's name.
    // Pointing at an exit just does not use up the hint's charge.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_Screen_52_h1");
    // With the first list done and a file in the inventory, the hidden objects have nothing to
    // offer and the machine has, so the hint moves on to the next door.
    H().m_iCurState = THiddenObjectScene::kBetweenLists;
    GiveItem("inventory_CE_file", "File");
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_Screen_52_p1");
}

// ---- the hub's hidden objects ----

class HubHiddenObjects : public SceneTest {
protected:
    TScreen_52H1& H() { return Scene<TScreen_52H1>(STATE_SCREEN_52H1); }
    TScreen_52P1& P() { return Scene<TScreen_52P1>(STATE_SCREEN_52P1); }

    // Joins the three parts of a list definition into one set of widget names. As a set it can be
    // compared with the list in play whatever order the scene put its entries in.
    static std::set<std::string> Widgets(const THiddenObjectScene::TFindList& list)
    {
        std::set<std::string> out;
        for (const auto* part : {&list.pool, &list.always, &list.locked})
            for (const auto& e : *part)
                out.insert(e.widget);
        return out;
    }
};

// Equality with the whole definition means that no entry is left out by chance, unlike a list that
// draws some of its pool. The first half also follows one locked entry: it has a dependency and
// cannot be found until its piece is put in place.
TEST_F(HubHiddenObjects, BothListsHoldTheWholePoolTheFixedEntryAndTwoTasks)
{
    NewGame();
    SwitchTo(STATE_SCREEN_52H1);
    Seconds(0.8);
    EXPECT_EQ(ListedWidgets(H()), Widgets(TScreen_52H1::FirstList()));
    EXPECT_EQ(ListedWidgets(H()).size(), 12u);
    const auto* ape = ListEntry(H(), "i_copper_ape");
    ASSERT_NE(ape, nullptr);
    EXPECT_FALSE(ape->bAccesible);
    EXPECT_TRUE(ape->bHasDependency);
    // The ape's head on its place frees the entry.
    ASSERT_TRUE(Click("u_copper_ape"));
    ASSERT_TRUE(Click("Target_u_copper_ape"));
    // The entry is looked up again after the click instead of trusting the pointer from before it.
    ape = ListEntry(H(), "i_copper_ape");
    ASSERT_NE(ape, nullptr);
    EXPECT_TRUE(ape->bAccesible);
    EXPECT_FALSE(ape->bHasDependency);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_52_h1\\use_copper_ape.xml"));

    // The second list needs both conditions, the first list finished and the machine solved, and a
    // fresh entry to build it. That is why the scene is left and entered again after the states
    // are set.
    H().m_iCurState = THiddenObjectScene::kBetweenLists;
    P().m_iCurState = TScreen_52P1::kSolved;
    SwitchTo(STATE_SCREEN_52);
    SwitchTo(STATE_SCREEN_52H1);
    Seconds(0.8);
    EXPECT_EQ(H().m_iCurState, THiddenObjectScene::kSecondList);
    EXPECT_EQ(ListedWidgets(H()), Widgets(TScreen_52H1::SecondList()));
    EXPECT_EQ(ListedWidgets(H()).size(), 12u);
    EXPECT_EQ(MissingData(), "");
}

// The two scenes depend on each other: the first list gives the green piece that the machine
// needs, and the solved machine releases the second list. In between, the scene has no objects, no
// pending work and no hint.
TEST_F(HubHiddenObjects, BetweenTheListsTheSceneWaitsForTheMachine)
{
    NewGame();
    SwitchTo(STATE_SCREEN_52H1);
    Seconds(0.8);
    H().CheatComplete(); // the first list found
    ASSERT_EQ(H().m_iCurState, THiddenObjectScene::kBetweenLists);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_green_puzzle"));
    SwitchTo(STATE_SCREEN_52);
    SwitchTo(STATE_SCREEN_52H1);
    Seconds(0.8);
    EXPECT_TRUE(H().HiddenObjects().empty());
    std::vector<int> visited;
    EXPECT_FALSE(H().HasPendingActions(visited));
    HintRecorder hints;
    H().SetHintManager(&hints);
    EXPECT_FALSE(H().MakeHint());
    P().m_iCurState = TScreen_52P1::kSolved;
    // The vector still holds the keys of the earlier walk, so it is emptied before the question is
    // asked again. Work is reported as soon as the machine is solved, even though the new list
    // does not exist yet.
    visited.clear();
    EXPECT_TRUE(H().HasPendingActions(visited));
    EXPECT_EQ(H().m_iCurState, THiddenObjectScene::kBetweenLists) << "built on the next visit only";
    SwitchTo(STATE_SCREEN_52);
    SwitchTo(STATE_SCREEN_52H1);
    Seconds(0.8);
    EXPECT_EQ(H().m_iCurState, THiddenObjectScene::kSecondList);
    EXPECT_EQ(ListEntry(H(), "i_screwdriver") != nullptr, true);
}

// ---- the police car ----

class PoliceCar : public SceneTest {
protected:
    TScreen_54& S() { return Scene<TScreen_54>(STATE_SCREEN_54); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_54);
        Seconds(0.8);
    }
    void OpenZoom()
    {
        ASSERT_TRUE(Click("Target_zoom_1"));
        Seconds(0.6);
        ASSERT_TRUE(S().m_bZoom1);
    }
    void FreeHorn()
    {
        Carry("inventory_CE_screwdriver", "Screwdriver");
        ASSERT_TRUE(Click("z1_Target_bolt"));
    }
    // Two steps in a fixed order: the lock pick opens the lock, then a click on the box itself
    // opens it and brings the red piece into reach. The close-up must already be open.
    void OpenBox()
    {
        Carry("inventory_CE_lock_pick", "Lock Pick");
        ASSERT_TRUE(Click("z1_Target_lock"));
        ASSERT_TRUE(Click("z1_box_closet"));
    }
};

// Neither the horn nor the red piece may close the close-up alone, so both orders are played. With
// the second one the opener is unregistered at once, while the close-up itself stays for a moment
// and closes within the 3 s that follow.
TEST_F(PoliceCar, TheSecondOfHornAndRedPieceClosesTheZoomForGood)
{
    for (bool hornFirst : {true, false}) {
        SCOPED_TRACE(hornFirst);
        Enter();
        OpenZoom();
        FreeHorn();
        OpenBox();
        EXPECT_FALSE(app->Inventory().HasItem("inventory_CE_lock_pick")) << "the lock pick leaves the bar";
        EXPECT_TRUE(S().m_bPicklockUsed);
        Seconds(1);
        const char* first = hornFirst ? "z1_klaxon" : "z1_red_puzzle";
        const char* second = hornFirst ? "z1_red_puzzle" : "z1_klaxon";
        ASSERT_TRUE(Click(first));
        Seconds(1);
        EXPECT_TRUE(S().m_bZoom1) << "one item is still there";
        EXPECT_TRUE(Registered(S(), "Target_zoom_1"));
        ASSERT_TRUE(Click(second));
        EXPECT_FALSE(Registered(S(), "Target_zoom_1"));
        Seconds(3);
        EXPECT_FALSE(S().m_bZoom1);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_horn"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_CE_red_puzzle"));
        EXPECT_FALSE(Visible("klaxon"));
        EXPECT_TRUE(Visible("car_open"));
        EXPECT_FALSE(Visible("Particle_zoom_1"));
    }
}

// The save is made 0.2 s after the second item, when the close-up is still marked as open. The
// load must not bring it back, because its opener is already gone and nothing would be left to do
// in it.
TEST_F(PoliceCar, AReloadDuringTheTailKeepsTheZoomClosed)
{
    Enter();
    OpenZoom();
    FreeHorn();
    OpenBox();
    Seconds(1);
    ASSERT_TRUE(Click("z1_klaxon"));
    Seconds(1);
    ASSERT_TRUE(Click("z1_red_puzzle"));
    Seconds(0.2);
    ASSERT_TRUE(S().m_bZoom1);
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(Registered(S(), "Target_zoom_1"));
}

TEST_F(PoliceCar, WithTheZoomsWorkDoneTheHintGoesToTheCloseControl)
{
    Enter();
    HintRecorder hints;
    OpenZoom();
    S().SetHintManager(&hints);
    EXPECT_FALSE(S().MakeHint()) << "neither tool carried";
    // This hint is given as a point, not as a widget, so the coordinates are compared instead of a
    // name.
    EXPECT_EQ(hints.x, 112);
    EXPECT_EQ(hints.y, 273);
    GiveItem("inventory_CE_screwdriver", "Screwdriver");
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "z1_Target_bolt");
    // Closed, the blue piece is the hint; once taken the zoom's opener is.
    S().ShowZoom(1, false, false);
    // The screwdriver is still unused, so the close-up has work too, yet the blue piece in the
    // open picture comes first. When it is taken the opener follows, and here that hint returns
    // false, where the arena's zoom openers return true.
    hints.Clear();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.first, "") << "the blue piece is pointed at by its point";
    ASSERT_TRUE(Click("blue_puzzle"));
    hints.Clear();
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(hints.first, "Target_zoom_1");
}

TEST_F(PoliceCar, TheZoomSparkleShowsOnlyAtTheEasiestLevel)
{
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        Enter(difficulty);
        EXPECT_EQ(Visible("Particle_zoom_1"), difficulty == 1);
    }
}

// Without a tool the two spots answer with a line and change nothing: the red piece stays hidden
// because the box was not opened.
TEST_F(PoliceCar, NothingCarriedTheCarSaysWhatIsMissing)
{
    Enter();
    OpenZoom();
    const struct {
        const char* spot;
        const char* line;
    } cases[] = {{"z1_Target_bolt", "Klaxon is screwed unfirmly. If only I had a screwdriver..."},
                 {"z1_Target_lock", "Locked."}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Click(c.spot));
        EXPECT_EQ(app->HintWindow().Text(), c.line);
    }
    EXPECT_FALSE(Visible("z1_red_puzzle"));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
