// The scene base and its three layers, shown on toy scenes built only from a row and tables
// here (in place of three scenes of the opening chapter, on their layouts): entering, the
// saved record, reloading, leaving; the zoom, animation, flags-only, skip-time and return
// rules every later scene relies on. Then the scenes not built yet, the fade's curtain and
// the pictures the story takes away.
#include "app/WidgetManager.h"
#include "game/GameAnim.h"
#include "game/SceneCatalogue.h"
#include "game/ui/HintManager.h"
#include "graphics/MemoryImage.h"
#include "scenes/common/HiddenObjectScene.h"
#include "scenes/common/LocationScene.h"
#include "scenes/common/PuzzleScene.h"
#include "scenes/firstcity/Screen_08.h"
#include "scenes/firstcity/Screen_09.h"
#include "scenes/firstcity/Screen_10.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_04.h"
#include "scenes/opening/Screen_06.h"
#include "studio/hxBitmapWidget.h"
#include "studio/hxCallbacks.h"
#include "studio/hxGameClock.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace gvtest {
namespace {

// Parts that follow the scene's own element inside its outer element. The test compares them as an
// ordered list, so the order here is the order in the save file.
const std::vector<std::string> kSharedParts = {"HiddenObjectsList", "HiddenObjectsListPic", "EffectsManager",
                                               "InGameMenu", "HintWindow"};

// ---- the toys ----

class ToyLocation : public TLocationScene {
public:
    // The full path, by which GameAnim is asked about the animation. The constructor registers the
    // same file relative to the scene's folder, so the two strings must change together.
    static constexpr const char* kLetter = "screen\\Screen_01\\zoom_2\\click_lens_letter.xml";
    ToyLocation()
        : TLocationScene({.number = "01",
                          .stateId = STATE_SCREEN_01,
                          .kind = TSceneKind::Location,
                          .folder = "screen\\Screen_01\\",
                          .outerElement = "ToyLocationState",
                          .innerElement = "ToyLocationState",
                          .sceneKey = 101})
    {
        // The order of these calls is the order of the attributes in the record. The record test
        // lists them in this order after "version", so a field added here needs its name at the
        // same place there.
        SaveBool("m_bZoom1", m_bZoom1);
        SaveBool("m_bZoom2", m_bZoom2);
        SaveBool("m_bZoom3", m_bZoom3);
        SaveBool("m_bLetterRead", m_bLetterRead);
        SaveInt("m_iVisits", m_iVisits);
        SaveFloat("m_fLevel", m_fLevel);
        // The callback belongs to the animation's end, not its start. The record keeps the
        // animation as a child element named after the file without folder and extension,
        // "click_lens_letter".
        SaveAnimation("zoom_2\\click_lens_letter.xml", [this] { m_bLetterRead = true; });
        // Each zoom is tied to its saved flag. After a load the flags decide which zoom opens
        // again, and OpenZoom() then answers with the number given here.
        DefineZoom(1, m_bZoom1, 100, 100);
        DefineZoom(2, m_bZoom2, 200, 100);
        DefineZoom(3, m_bZoom3, 300, 100);
    }
    bool m_bZoom1 = false, m_bZoom2 = false, m_bZoom3 = false, m_bLetterRead = false;
    int m_iVisits = 0;
    float m_fLevel = 0.0f;

protected:
    void RegisterObjects() override
    {
        // Registered while the scene is entered. The flags-only test removes this spot and expects
        // it to stay away, which would fail if LoadState(true) came through here.
        AddTargetObject("Target_zoom_1", kCursorZoom);
        AddTargetObject("Target_Screen_02", kCursorForwardRight);
    }
    // Counts entries, so a test can tell from the saved number whether the scene was entered once
    // more than it meant to.
    void OnSceneEnterComplete() override { ++m_iVisits; }
};

// A find scene with two lists, the second held back by a switch that the test turns. Its objects
// are few enough to count by hand: the first list puts up four, the second one.
class ToyHiddenObject : public THiddenObjectScene {
public:
    ToyHiddenObject()
        : THiddenObjectScene({.number = "02H1",
                              .stateId = STATE_SCREEN_02H1,
                              .kind = TSceneKind::HiddenObject,
                              .folder = "screen\\Screen_02_h1\\",
                              .outerElement = "ToyFindState",
                              .innerElement = "ToyFindState",
                              .sceneKey = 1021,
                              .musicTrack = 10,
                              .parentState = STATE_SCREEN_02})
    {
        SaveBool("m_bBoxOpened", m_bBoxOpened);
    }
    // Lists are asked for by index from 0, and null says that there is no such list. The lists are
    // static because the caller gets a pointer that has to outlive the call.
    const TFindList* FindList(int n) const override
    {
        // Two of the three pool objects are drawn, and the tweezers and the flower come on top: 2
        // + 1 + 1 = 4 objects to find. The last two strings name the inventory item that finishing
        // the list gives.
        static const TFindList first = {{{"Ace of Spades", "i_ace_of_spades"}, {"Bolt", "i_bolt"}, {"Comb", "i_comb"}},
                                        2,
                                        {{"Tweezers", "i_tweezers"}},
                                        {{"Silver Flower", "i_silver_flower"}},
                                        "inventory_silver_flower",
                                        "Silver Flower"};
        // A pool of one with one drawn and nothing added, so the list always holds the binoculars
        // and the test can name its object without regard to the draw.
        static const TFindList second = {{{"Binoculars", "i_binoculars"}}, 1, {}, {}, "inventory_corkscrew", "Corkscrew"};
        return n == 0 ? &first : n == 1 ? &second : nullptr;
    }
    bool SecondListWhen() const override { return secondListReady; }
    bool m_bBoxOpened = false;
    // Not registered as a saved field, so it does not appear in the record and the test sets it on
    // the live scene.
    bool secondListReady = false;
};

// A puzzle with one saved number and a skip, whose inner and outer elements have different names.
// The two toys above use one name for both, so this one shows that the names are kept apart.
class ToyPuzzle : public TPuzzleScene {
public:
    // One constant for both the scene's row and the test that runs the callback, so the two cannot
    // drift apart.
    static constexpr const char* kSkip = "s_toy_skip";
    ToyPuzzle()
        : TPuzzleScene({.number = "04P2",
                        .stateId = STATE_SCREEN_04P2,
                        .kind = TSceneKind::Puzzle,
                        .folder = "screen\\Screen_04_p2\\",
                        .outerElement = "SCREEN_TOY_State",
                        .innerElement = "Screen_Toy",
                        .sceneKey = 1042,
                        .parentState = STATE_SCREEN_04,
                        .afterWinState = STATE_SCREEN_04,
                        .skipCallback = kSkip})
    {
        // The puzzle layer's own m_fSkipPassedTime comes before this field in the record, although
        // the toy registers only this one.
        SaveInt("m_iMoves", m_iMoves);
    }
    // The state word is changed first, so FinishPuzzle and OnSkipped already run with the new
    // state. The skip test relies on the result lasting: entered again, the puzzle offers no skip
    // and has nothing pending.
    void OnSkip() override
    {
        m_iCurState = 2;
        FinishPuzzle();
        OnSkipped();
    }
    // Shown as the HUD's final action while the puzzle is open. The skip test expects that text to
    // be empty once the puzzle is finished.
    std::string TaskText() const override { return "Put the toy together."; }
    int m_iMoves = 0;
};

class SceneBase : public SceneTest {
protected:
    // Takes the game's whole catalogue and swaps the factory of three entries. The other scenes
    // stay the game's own, so a test can leave a toy for a real neighbour such as STATE_SCREEN_02
    // and come back.
    void InstallScenes() override
    {
        InstallGameScenes();
        std::vector<TSceneEntry> entries = GetSceneCatalogue();
        for (TSceneEntry& e : entries) {
            if (e.state == STATE_SCREEN_01)
                e.create = [] { return static_cast<THiddenObjectGame*>(new ToyLocation); };
            if (e.state == STATE_SCREEN_02H1)
                e.create = [] { return static_cast<THiddenObjectGame*>(new ToyHiddenObject); };
            if (e.state == STATE_SCREEN_04P2)
                e.create = [] { return static_cast<THiddenObjectGame*>(new ToyPuzzle); };
        }
        // The edits were made on a copy, so they count only once the list is set again.
        SetSceneCatalogue(entries);
    }
    ToyLocation& Location() { return Scene<ToyLocation>(STATE_SCREEN_01); }
    ToyHiddenObject& Find() { return Scene<ToyHiddenObject>(STATE_SCREEN_02H1); }
    ToyPuzzle& Puzzle() { return Scene<ToyPuzzle>(STATE_SCREEN_04P2); }

    // Costs one second of game time after the switch, which tests that measure time must add. A
    // failed ASSERT in here ends this helper only, and the calling test goes on.
    void Enter(int state)
    {
        SwitchTo(state);
        Seconds(1);
        ASSERT_EQ(app->State(), state);
    }
    // Takes the scene as an argument because the flags-only test asks about a scene that is not on
    // screen.
    bool HasTarget(THiddenObjectGame& scene, const std::string& name)
    {
        const auto& t = scene.Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
};

TEST_F(SceneBase, EachKindWritesThePatternsRecordAndComesBackFromIt)
{
    // What each kind must write. The lists are compared in order and in full, so an extra
    // attribute or child fails just as a missing one does.
    struct Row {
        int state;
        const char* outer;
        const char* inner;
        std::vector<std::string> attributes, children;
    };
    const Row rows[] = {
        {STATE_SCREEN_01, "ToyLocationState", "ToyLocationState",
         {"version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bLetterRead", "m_iVisits", "m_fLevel"},
         {"click_lens_letter", "HiddenObjectGame"}},
        {STATE_SCREEN_02H1, "ToyFindState", "ToyFindState", {"version", "m_bBoxOpened"}, {"HiddenObjectGame"}},
        {STATE_SCREEN_04P2, "SCREEN_TOY_State", "Screen_Toy", {"version", "m_fSkipPassedTime", "m_iMoves"},
         {"HiddenObjectGame"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.outer);
        NewGame();
        Enter(r.state);
        SwitchTo(STATE_SCREEN_02); // leaving writes the record
        const TiXmlElement* outer = app->GetSaveRootElement()->FirstChildElement(r.outer);
        ASSERT_NE(outer, nullptr);
        // The scene's own element comes first, then the shared parts.
        std::vector<std::string> children = {r.inner};
        children.insert(children.end(), kSharedParts.begin(), kSharedParts.end());
        EXPECT_EQ(ChildNames(outer), children);
        const TiXmlElement* inner = outer->FirstChildElement(r.inner);
        EXPECT_EQ(AttributeNames(inner), r.attributes);
        EXPECT_STREQ(inner->Attribute("version"), "1");
        EXPECT_EQ(ChildNames(inner), r.children);

        // Entered again from the save file: the scene is on screen with its way out.
        ASSERT_TRUE(SaveGame());
        // Starting over between saving and loading clears the running game, so what is seen
        // afterwards comes from the file.
        NewGame();
        ASSERT_TRUE(LoadGame());
        Enter(r.state);
        // The location registers its own way out. The other two toys register no Target_Back, so
        // finding it shows that their base layers add it.
        EXPECT_NE(Widget(r.state == STATE_SCREEN_01 ? "Target_Screen_02" : "Target_Back"), nullptr);
        EXPECT_EQ(MissingData(), "");
    }
}

TEST_F(SceneBase, MembersAreWrittenInTheirFormsAndReadBackByName)
{
    NewGame();
    Enter(STATE_SCREEN_01);
    // Set on the live scene and written when the scene is left. The visit count of 1 comes from
    // the single entry above.
    Location().m_bLetterRead = true;
    Location().m_fLevel = 2.5f;
    SwitchTo(STATE_SCREEN_02);
    EXPECT_EQ(Saved("ToyLocationState", "ToyLocationState", "m_bLetterRead"), "1");
    EXPECT_EQ(Saved("ToyLocationState", "ToyLocationState", "m_iVisits"), "1");
    // Floats are written with six decimals. 2.5 has an exact binary form, so the value read back
    // can be compared with == below.
    EXPECT_EQ(Saved("ToyLocationState", "ToyLocationState", "m_fLevel"), "2.500000");
    // The game is in STATE_SCREEN_02 by now, so loading does not enter the toy again and the visit
    // count stays 1.
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(Location().m_bLetterRead);
    EXPECT_EQ(Location().m_iVisits, 1);
    EXPECT_EQ(Location().m_fLevel, 2.5f);
}

TEST_F(SceneBase, OfTwoSavedZoomsOnlyTheLowestReopensAtOnce)
{
    // The three saved flags and the zoom expected open, 0 for none. In the first row zooms 2 and 3
    // are both saved as open and 2 must win.
    const struct {
        bool z1, z2, z3;
        int open;
    } cases[] = {{false, true, true, 2}, {true, false, true, 1}, {false, false, true, 3}, {false, false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        NewGame();
        Enter(STATE_SCREEN_01);
        Location().m_bZoom1 = c.z1;
        Location().m_bZoom2 = c.z2;
        Location().m_bZoom3 = c.z3;
        ASSERT_TRUE(Reload());
        Seconds(0.5);
        EXPECT_EQ(Location().OpenZoom(), c.open);
        // Checks all three backgrounds, not just the open one. With c.open 0 the comparison is
        // false for each k, so all must be hidden.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(Visible("z" + std::to_string(k) + "_background"), k == c.open) << k;
    }
}

TEST_F(SceneBase, ASaveTakenMidAnimationResumesItAndItsEndStillRuns)
{
    NewGame();
    Enter(STATE_SCREEN_01);
    // Started by the name it has in the record, without folder or extension.
    ASSERT_TRUE(Location().PlaySavedAnimation("click_lens_letter"));
    Frames(10);
    const float frame = GameAnim::CurrentFrame(ToyLocation::kLetter);
    // The animation must have moved on before the save, or there would be no progress to resume.
    ASSERT_GT(frame, 1.0f);
    ASSERT_TRUE(Reload());
    EXPECT_TRUE(GameAnim::IsPlaying(ToyLocation::kLetter));
    // Two frames of tolerance leave room for what plays on while the game is saved and loaded.
    EXPECT_NEAR(GameAnim::CurrentFrame(ToyLocation::kLetter), frame, 2.0f);
    // Still false here: loading alone must not run the end callback. It comes when the resumed
    // animation has played out, for which two seconds are allowed.
    EXPECT_FALSE(Location().m_bLetterRead);
    Seconds(2);
    EXPECT_TRUE(Location().m_bLetterRead);
}

TEST_F(SceneBase, AFlagsOnlyRestoreChangesOnlyTheMembersAndTheState)
{
    NewGame();
    Enter(STATE_SCREEN_01);
    Location().m_iVisits = 7;
    Location().m_iCurState = 3;
    // Leaving writes 7 and 3 into the record. The live values are then zeroed, so they can only
    // come back by being read.
    SwitchTo(STATE_SCREEN_02);
    Location().m_iVisits = 0;
    Location().m_iCurState = 0;
    // One spot is taken away and one added, so the live list differs from what entry registers. A
    // restore that rebuilt the list would bring back the first or lose the second.
    Location().RemoveTargetObject("Target_zoom_1");
    Location().AddTargetObject("Target_extra", 2);

    Location().LoadState(true);
    EXPECT_EQ(Location().m_iVisits, 7);
    EXPECT_EQ(Location().m_iCurState, 3);
    EXPECT_FALSE(HasTarget(Location(), "Target_zoom_1"));
    EXPECT_TRUE(HasTarget(Location(), "Target_extra"));
    EXPECT_EQ(Widget("z1_background"), nullptr); // the corridor is on screen: no widget work
}

TEST_F(SceneBase, APuzzlesSkipTimeSurvivesLeavingAndComingBack)
{
    NewGame();
    Enter(STATE_SCREEN_04P2);
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "Put the toy together.");
    Seconds(10);
    const float spent = app->HintManager().GetSkipElapsed();
    ASSERT_GT(spent, 9.0f);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(2);
    ASSERT_EQ(app->State(), STATE_SCREEN_04);
    // The time until the fade-out ends counts too: the puzzle was still on screen.
    const float kept = Puzzle().m_fSkipPassedTime;
    // The range allows for the fade-out. If 11 seconds were spent before the click, the kept time
    // must be at least 11 and below 12.5.
    EXPECT_GE(kept, spent);
    EXPECT_LT(kept, spent + 1.5f);
    // Kept with its fraction.
    EXPECT_NE(Saved("SCREEN_TOY_State", "Screen_Toy", "m_fSkipPassedTime").find('.'), std::string::npos);

    ASSERT_TRUE(Reload()); // through the save file too
    Enter(STATE_SCREEN_04P2); // one second on screen
    // The count goes on from the kept time and does not start at zero: with 12 seconds kept, one
    // more on screen must give 13, within 0.2.
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), kept + 1.0f, 0.2f);
}

TEST_F(SceneBase, ASkippedPuzzleReturnsAfterTheWinAndOffersNoSkipAgain)
{
    NewGame();
    Enter(STATE_SCREEN_04P2);
    hxCallbackArgs args;
    // Runs the callback by its registered name, without going through a button. The effects on the
    // HUD are checked before any time passes, so they must happen within the call.
    hxRegisterCallback::Run(ToyPuzzle::kSkip, &args);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // The return is delayed: after 1.5 seconds the puzzle must still be on screen, and 3.5 seconds
    // after the skip the game must be back in the parent scene.
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_04P2);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_04);
    Enter(STATE_SCREEN_04P2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    // The walk takes the list of visited scenes by reference, so it starts from an empty one.
    std::vector<int> visited;
    EXPECT_FALSE(Puzzle().HasPendingActions(visited));
}

TEST_F(SceneBase, AFinishedListReturnsTwoSecondsOfGameTimeAfterItsOk)
{
    NewGame();
    Enter(STATE_SCREEN_02H1);
    EXPECT_EQ(Find().HiddenObjects().size(), 4u); // two of the pool, the locked one, the flower
    // Finishing the list moves the state on and hands over the item at once. Only the return to
    // the parent waits.
    Find().CheatComplete();
    EXPECT_EQ(Find().m_iCurState, THiddenObjectScene::kBetweenLists);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_silver_flower"));
    // Longer than the two-second delay, so a countdown that had started without the OK would have
    // shown.
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1) << "the return waits for the OK";
    ASSERT_TRUE(Click("sof_ok"));
    // Five seconds pass while the game clock stands still. If they counted, the two-second wait
    // would be over before the check below.
    hxGameClock::Pause();
    Seconds(5);
    hxGameClock::Resume();
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02H1) << "paused time does not count";
    // Not 0 while the return is pending. 1.5 seconds have counted so far; the next 0.7 make 2.2,
    // past the limit, and the field goes back to 0. The last 1.5 seconds leave time for the switch
    // itself.
    EXPECT_NE(Find().m_fReturnTime, 0.0f);
    Seconds(0.7);
    EXPECT_EQ(Find().m_fReturnTime, 0.0f);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
}

TEST_F(SceneBase, TheSecondListWaitsForItsRule)
{
    NewGame();
    Enter(STATE_SCREEN_02H1);
    Find().CheatComplete();
    ASSERT_TRUE(Click("sof_ok"));
    // Covers the two seconds of waiting after the OK and the change of scene.
    Seconds(4);
    ASSERT_EQ(app->State(), STATE_SCREEN_02);
    std::vector<int> visited;
    // With its rule false the second list is no reason to come back, and entering the scene anyway
    // must show nothing to find.
    EXPECT_FALSE(Find().HasPendingActions(visited));
    Enter(STATE_SCREEN_02H1);
    EXPECT_TRUE(Find().HiddenObjects().empty());

    Find().secondListReady = true;
    // Emptied so that scenes noted by the walk above cannot affect this one.
    visited.clear();
    EXPECT_TRUE(Find().HasPendingActions(visited));
    // The scene was on screen when the rule became true, so it is left and entered again before
    // the second list is expected.
    SwitchTo(STATE_SCREEN_02);
    Enter(STATE_SCREEN_02H1);
    EXPECT_EQ(Find().m_iCurState, THiddenObjectScene::kSecondList);
    ASSERT_EQ(Find().HiddenObjects().size(), 1u);
    EXPECT_EQ(Find().HiddenObjects()[0].sub[0].widgetName, "i_binoculars");
}

// ---- a chapter scene's save and its place in the map walk ----

class ChapterSceneSaves : public SceneTest {};

TEST_F(ChapterSceneSaves, ASaveMadeThereLoadsWithoutTheMenusButtons)
{
    NewGame();
    SwitchTo(STATE_SCREEN_31);
    Seconds(1);
    ASSERT_TRUE(SaveGame());
    SwitchTo(STATE_MAIN_MENU);
    Seconds(1);
    // Shows that the menu's buttons did exist before the load. Without this their absence below
    // would prove nothing.
    ASSERT_NE(Widget("MENU_play"), nullptr);
    ASSERT_TRUE(LoadGame());
    Seconds(1);
    EXPECT_EQ(app->State(), STATE_SCREEN_31);
    for (const char* button : {"MENU_play", "MENU_options", "MENU_extras", "MENU_moregames", "MENU_exit"})
        EXPECT_EQ(Widget(button), nullptr) << button;
    EXPECT_NE(Widget("Target_Back"), nullptr);
}

// Prepared saves of the play-through runs hold location records whose base part lists no
// object at all. A scene entered from one keeps the spots its entry registers (a location
// always has one) and the record's state word.
TEST_F(ChapterSceneSaves, APreparedLocationRecordListingNoObjectKeepsTheScenesSpots)
{
    // Each row names a prepared save, the scene to look at, and the element that holds its record,
    // which is used as both outer and inner name.
    const struct {
        const char* save;
        int state;
        const char* record;
    } cases[] = {
        {"compartment_tutorial_unanswered.xml", STATE_SCREEN_01, "Screen_01State"},
        {"dining_car_start.xml", STATE_SCREEN_06, "Screen_06State"},
        {"steam_room_start.xml", STATE_SCREEN_37, "Screen_37State"},
        {"portal_tiles.xml", STATE_SCREEN_41, "Screen_41State"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        NewGame();
        // The save is copied in without the game having written one, so the folder may not exist
        // yet.
        std::filesystem::create_directories(std::filesystem::path(SavePath()).parent_path());
        std::filesystem::copy_file(std::filesystem::path(GV_SAVES_DIR) / c.save, SavePath(),
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(LoadGame());
        TiXmlElement* record = SavedRecord(c.record, c.record);
        TiXmlElement* base = record ? record->FirstChildElement("HiddenObjectGame") : nullptr;
        ASSERT_NE(base, nullptr);
        // Guards the test's own premise: a prepared save that listed objects would no longer
        // exercise this case.
        ASSERT_EQ(base->FirstChildElement(), nullptr) << "the prepared record lists no object";
        // Read before any switch to the scene, since entering or leaving it could rewrite the
        // record.
        const int saved = std::atoi(base->Attribute("m_iCurState"));
        // A save may resume in another scene. Then the switch enters the one wanted; otherwise the
        // load has already done so.
        if (app->State() != c.state)
            SwitchTo(c.state);
        ASSERT_EQ(app->State(), c.state);
        THiddenObjectGame* scene = app->GetScene(c.state);
        EXPECT_FALSE(scene->Targets().empty());
        EXPECT_EQ(scene->m_iCurState, saved);
    }
}

TEST_F(ChapterSceneSaves, PuzzlesReportNoStateAndWalkFromTheirParent)
{
    NewGame();
    THiddenObjectGame* puzzle = app->GetScene(STATE_SCREEN_41P1);
    ASSERT_NE(puzzle, nullptr);
    EXPECT_EQ(dynamic_cast<TGameScreen*>(puzzle)->GetStateId(), 0);
    std::vector<int> visited;
    puzzle->CollectScreens(visited);
    // The walk must note exactly one number, with no second entry for the puzzle itself.
    EXPECT_EQ(visited, std::vector<int>{141});
}

// ---- the fade's curtain on the generated data ----

// The mean brightness (0..255) of the scene's part of the screen as last drawn.
double MeanBrightness(GameApp& app)
{
    app.DrawFrame();
    auto* screen = app.widgetManager ? dynamic_cast<Fw::MemoryImage*>(app.widgetManager->screenImage) : nullptr;
    const uint32_t* p = screen ? screen->GetPixels() : nullptr;
    // -1 lies outside the 0 to 255 range, so a missing screen fails the callers' lower bounds and
    // cannot pass as a black picture.
    if (!p)
        return -1.0;
    double sum = 0.0;
    int n = 0;
    // Every fourth pixel of every fourth row is enough for a mean. A screen 1024 wide gives 256 x
    // 150 = 38400 samples.
    for (int y = 0; y < std::min(screen->height, 600); y += 4)
        for (int x = 0; x < screen->width; x += 4, ++n) {
            const uint32_t c = p[size_t(y) * size_t(screen->width) + size_t(x)];
            // The mean of the three colour bytes, with the top byte ignored: 0x00ff8000 gives (255
            // + 128 + 0) / 3, about 127.7.
            sum += ((c >> 16 & 0xff) + (c >> 8 & 0xff) + (c & 0xff)) / 3.0;
        }
    return n ? sum / n : -1.0;
}

TEST_F(SceneBase, AFadeOutDarkensTheScreenHalfWay)
{
    NewGame();
    Enter(STATE_SCREEN_01);
    const double before = MeanBrightness(*app);
    // The scene must be bright enough to begin with, or the ratios below would say little.
    ASSERT_GT(before, 10.0);
    Location().OnExitToMenu(); // plays the fade-out
    Seconds(0.5);
    const double halfway = MeanBrightness(*app);
    // Bounded on both sides: from a brightness of 100 the half-way picture must lie between 10 and
    // 75, so the curtain is neither missing nor already closed.
    EXPECT_LT(halfway, before * 0.75);
    EXPECT_GT(halfway, before * 0.1);
}

// ---- pictures the story takes away ----

// The screen as drawn now, with nothing updated since (-: no screen).
std::vector<uint32_t> DrawnScreen(GameApp& app)
{
    // Everything is marked for redrawing and the draw tick reset, so that the frame is painted in
    // full now. No Update runs, so two calls in a row differ only by what the test changed between
    // them.
    app.widgetManager->InvalidateAll();
    app.forceRedraw = true;
    app.nextDrawTick = 0;
    app.DrawFrame();
    auto* screen = app.widgetManager ? dynamic_cast<Fw::MemoryImage*>(app.widgetManager->screenImage) : nullptr;
    const uint32_t* p = screen ? screen->GetPixels() : nullptr;
    if (!p)
        return {};
    // A copy, because the next drawing reuses the screen's memory and the test needs both pictures
    // at the same time.
    return std::vector<uint32_t>(p, p + size_t(screen->width) * size_t(screen->height));
}

// A picture without an image fills its rectangle with its colour, a white panel by default:
// one the story cleared must draw nothing. It is raised above the scene's other widgets and
// made opaque white (the placeholder catches fade theirs out, other art need not), so that
// neither what lies over it nor its colour can hide a panel: the picture must equal the scene
// drawn without it. The scene is left and entered again, so that the saved flag clears it as
// a player finds it.
TEST_F(SceneBase, APictureTheStoryTookAwayLeavesNoPanelWhereItStood)
{
    using Played = std::function<void(GameApp&)>;
    struct Row {
        std::string widget;
        Played played; // the flag after which the scene clears it
    };
    struct Case {
        int state;
        std::vector<Row> rows;
        double played = 0.0; // seconds the story's animations take to show the pictures
    };
    // The catches of the dining car show their picture as the story plays them.
    auto caught = [](GameApp& a, const char* animation, bool TScreen_06::*flag) {
        // The animation brings the picture up and the flag records that it was played. The pointer
        // to member lets the three catches share this code.
        GameAnim::Play(std::string("screen\\screen_06\\") + animation, nullptr, false);
        dynamic_cast<TScreen_06&>(*a.GetScene(STATE_SCREEN_06)).*flag = true;
    };
    // These look the scene up when called, and the cast to a reference throws if the state holds
    // another class.
    auto scene02 = [](GameApp& a) -> TScreen_02& { return dynamic_cast<TScreen_02&>(*a.GetScene(STATE_SCREEN_02)); };
    auto scene04 = [](GameApp& a) -> TScreen_04& { return dynamic_cast<TScreen_04&>(*a.GetScene(STATE_SCREEN_04)); };
    auto scene08 = [](GameApp& a) -> TScreen_08& { return dynamic_cast<TScreen_08&>(*a.GetScene(STATE_SCREEN_08)); };
    auto scene09 = [](GameApp& a) -> TScreen_09& { return dynamic_cast<TScreen_09&>(*a.GetScene(STATE_SCREEN_09)); };
    auto scene10 = [](GameApp& a) -> TScreen_10& { return dynamic_cast<TScreen_10&>(*a.GetScene(STATE_SCREEN_10)); };
    // Both pictures of STATE_SCREEN_04 hang on the same flag. Only the dining car gives a playing
    // time; the others set their flag and go on.
    const Case cases[] = {
        {STATE_SCREEN_02, {{"HO_ani", [&](GameApp& a) { scene02(a).m_bShakeSuitcaseFallPlayed = true; }}}},
        {STATE_SCREEN_04,
         {{"04_demon_poezd_idla", [&](GameApp& a) { scene04(a).m_bUseSS1Played = true; }},
          {"04_demon_poezd_pusk", [&](GameApp& a) { scene04(a).m_bUseSS1Played = true; }}}},
        {STATE_SCREEN_06,
         {{"06_2_catch_Morvayne",
           [&](GameApp& a) { caught(a, "2_catch_Morvayne.xml", &TScreen_06::m_b2CatchMorvaynePlayed); }},
          {"06_3_catch_Piper", [&](GameApp& a) { caught(a, "3_catch_Piper.xml", &TScreen_06::m_b3CatchPiperPlayed); }},
          {"06_4_catch_Black_Widow",
           [&](GameApp& a) { caught(a, "4_catch_Black_Widow.xml", &TScreen_06::m_b4CatchBlackWidowPlayed); }}},
         2.5},
        {STATE_SCREEN_08,
         {{"08_BlueBeard_Bjet_Budku_kiosk", [&](GameApp& a) { scene08(a).m_bBlueBeardBjetBudkuPlayed = true; }}}},
        {STATE_SCREEN_09, {{"09_BlueBeard_goto_theater", [&](GameApp& a) { scene09(a).m_bBlueBeardPlayed = true; }}}},
        {STATE_SCREEN_10, {{"10_Bluebeards_Hall", [&](GameApp& a) { scene10(a).m_bSSUsed = true; }}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetStateName(c.state));
        NewGame();
        SwitchTo(c.state);
        Seconds(0.5);
        // All rows of the case are played before the scene is left, so one return clears all its
        // pictures.
        for (const Row& row : c.rows)
            row.played(*app);
        Seconds(c.played);
        // Leaving saves the flags; coming back reads them and clears the pictures.
        SwitchTo(STATE_SCREEN_01);
        SwitchTo(c.state);
        Seconds(1.5);
        ASSERT_EQ(app->State(), c.state);
        for (const Row& row : c.rows) {
            auto* w = dynamic_cast<hxBitmapWidget*>(Widget(row.widget));
            ASSERT_NE(w, nullptr) << row.widget;
            // The story clears the image but keeps the widget, which is why it can still be found
            // and tested here.
            EXPECT_EQ(Prop(row.widget, "Image"), "") << row.widget;
            // Remembered and put back after the two drawings, so that the next row's picture is
            // not covered by this one.
            const std::string zOrder = Prop(row.widget, "zOrder"), colour = Prop(row.widget, "Color");
            w->SetPropertyTextByName("zOrder", "1000000", 1);
            w->SetPropertyTextByName("Color", "0xffffffff", 1);
            const std::vector<uint32_t> drawn = DrawnScreen(*app);
            // Hiding the widget gives the picture to compare with. Its former visibility is
            // restored, whatever it was.
            const bool visible = w->visible;
            w->visible = false;
            const std::vector<uint32_t> without = DrawnScreen(*app);
            w->visible = visible;
            w->SetPropertyTextByName("zOrder", zOrder, 1);
            w->SetPropertyTextByName("Color", colour, 1);
            // Two empty pictures would count as equal, so a missing screen has to fail here. The
            // size check then keeps the loop's index inside both.
            ASSERT_FALSE(drawn.empty());
            ASSERT_EQ(drawn.size(), without.size());
            size_t differing = 0;
            for (size_t i = 0; i < drawn.size(); ++i)
                differing += drawn[i] != without[i];
            // One differing pixel is enough to fail. The message gives the widget's place and
            // size, to find the panel on the screen.
            EXPECT_EQ(differing, 0u) << row.widget << " at " << w->GetPropertyIntByName("Left") << ","
                                     << w->GetPropertyIntByName("Top") << " " << w->width << "x" << w->height
                                     << ": pixels it draws over the scene";
        }
    }
}

} // namespace
} // namespace gvtest
