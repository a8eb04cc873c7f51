// The corridor on its real layouts: entry and cut-scenes, the falling luggage, the book,
// the save record and its restore, sparkles and hints.
#include "game/GameAnim.h"
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/opening/Screen_01.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "studio/hxAnimationManager.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gvtest {
namespace {

const std::string kZoom3 = "screen\\screen_02\\zoom_3\\";
const std::string kFall = "screen\\screen_02\\MOVIE_train_shake_suitcase_fall.xml";
// Built from kZoom3, so it has to stay below it: namespace-scope strings in one source file are
// initialised from top to bottom, and an earlier kViehala would read a string that does not exist
// yet.
const std::string kViehala = kZoom3 + "book_viehala.xml";

// The fixture drives the corridor through the running app: tests set story flags on the scene,
// enter it, let time pass and then read flags, lists and widget properties. S() and Vestibule()
// look their scene up at each call instead of keeping a reference, so the same expression still
// works after CreateScenes has put new scene objects in place.
class Corridor : public SceneTest {
protected:
    TScreen_02& S() { return Scene<TScreen_02>(STATE_SCREEN_02); }
    TScreen_06& Vestibule() { return Scene<TScreen_06>(STATE_SCREEN_06); }

    // A new game whose corridor has seen its first cut-scene (unless asked otherwise).
    void NewCorridor(int difficulty = 1, bool firstSceneSeen = true)
    {
        // The flag goes onto the scene after the new game has started and before the corridor is
        // entered, because entry is where the cut-scene gets chosen. With firstSceneSeen false the
        // next EnterCorridor starts cut-scene 0.
        NewGame(difficulty);
        S().m_bTrailer1Shown = firstSceneSeen;
    }
    // Enters the corridor and lets the fade-in end.
    void EnterCorridor()
    {
        SwitchTo(STATE_SCREEN_02);
        Seconds(1);
    }
    // After the vestibule's villain cut-scene and the corridor's own (the table is usable).
    void AfterOlivia()
    {
        // Both flags are needed. The vestibule's flag alone would make the next entry start
        // Olivia's cut-scene, as in the second row of the table in
        // OliviaAndTheTambourKeyFollowTheVestibule.
        Vestibule().m_bTrailer2Shown = true;
        S().m_bTrailer2Shown = true;
    }
    void OpenZoom(int k)
    {
        // A failed ASSERT returns from this helper only, not from the calling test, which then
        // goes on with the zoom perhaps still shut. The last check makes sure that 0.6 seconds
        // were enough for the frame to finish opening, so that later clicks do not meet a moving
        // frame.
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
        ASSERT_FALSE(app->ZoomFrame()->IsAnimating());
    }
    // Asks the scene's own list, not the widget. The two can differ: after the first torn pages
    // z3_Target_prev has left the list while its widget is still shown and can be clicked.
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // Reports whether the object is listed, whatever its bVisible says. An object hidden through
    // Taken therefore still counts as present here.
    bool HasPickable(const std::string& name)
    {
        const auto& p = S().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    // A pickable object taken in earlier play (it is no longer there to hint at).
    void Taken(const std::string& name)
    {
        // Clearing bVisible changes just the scene's record, and the entry stays in the list. The
        // refresh after the loop is what carries the change over to the widgets.
        for (auto& p : S().Pickables())
            if (p.widgetName == name)
                p.bVisible = false;
        S().RefreshObjectWidgets();
    }
    // Values no restore would write: a flags-only load must leave them.
    void SetWidgetSentinels()
    {
        TChapterScene::SetWidgetProperty("window", "TileAnimFrameIndex", "7");
        TChapterScene::SetWidgetProperty("Target_zoom_1", "Visible", "0");
    }
    static bool Playing(const std::string& file) { return GameAnim::IsPlaying(file); }
    static hxAnimation* Anim(const std::string& file) { return hxAnimationManager::Get()->GetAnimation(file); }
    // The index counts from 0 while the flags count from 1: trailer 0 belongs to m_bTrailer1Shown,
    // 1 to m_bTrailer2Shown and 2 to m_bTrailer3Shown.
    bool TrailerRunning(size_t i) { return S().Trailers()[i]->IsRunning(); }
    // Where the first hint flight ends, once it has arrived.
    std::pair<int, int> HintPoint()
    {
        // Moves the game clock on by two seconds, so anything compared with the moment of the
        // hint, such as FlightStart, has to be read before this is called. A missing particle
        // widget gives {-1, -1}.
        Seconds(2);
        hxWidget* circle = Widget("particle1_hint_round");
        if (!circle)
            return {-1, -1};
        return {int(circle->GetLeft() + float(circle->GetWidth()) / 2),
                int(circle->GetTop() + float(circle->GetHeight()) / 2)};
    }
    std::pair<int, int> Centre(const std::string& widget)
    {
        // Truncates the position first and then adds an integer half, while HintPoint truncates
        // the sum. For whole positions the two agree: left 10 and width 5 give 10 + 2 = 12 here
        // and int(12.5) = 12 there. With left 10.5 they would part, 12 here against 13 there.
        hxWidget* w = Widget(widget);
        return w ? std::pair<int, int>{int(w->GetLeft()) + w->GetWidth() / 2, int(w->GetTop()) + w->GetHeight() / 2}
                 : std::pair<int, int>{-1, -1};
    }
};

// ---- entry and cut-scenes ----

TEST_F(Corridor, FirstEntryPlaysOnlyTheConductorWhateverTheVestibuleSays)
{
    NewCorridor(1, false);
    // These two flags would each call for a later cut-scene once the conductor has been seen.
    // Setting both shows that the conductor comes before either of them, and that his ending does
    // not mark Olivia's scene as shown.
    Vestibule().m_bTrailer2Shown = true;
    Vestibule().m_b2CatchMorvaynePlayed = true;
    EnterCorridor();
    EXPECT_TRUE(TrailerRunning(0));
    EXPECT_FALSE(TrailerRunning(1));
    EXPECT_FALSE(TrailerRunning(2));
    Seconds(5);
    EXPECT_FALSE(TrailerRunning(0));
    EXPECT_TRUE(S().m_bTrailer1Shown);
    EXPECT_FALSE(S().m_bTrailer2Shown);
    EXPECT_TRUE(app->HasJournalTask("task_loc_02_Conductor"));
}

TEST_F(Corridor, OliviaAndTheTambourKeyFollowTheVestibule)
{
    // The expected results after the cut-scene are all derived from running. Row three, for
    // example, has both vestibule flags set and Olivia unseen, so 1 is expected: Olivia plays, her
    // flag is set and the handle appears, while the tambour key has to wait for a later entry.
    const struct {
        const char* what;
        bool villain, firstCatch, oliviaSeen;
        int running; // the cut-scene that starts, -1 none
    } cases[] = {
        {"nothing new in the vestibule", false, false, false, -1},
        {"after the villain: Olivia", true, false, false, 1},
        {"after the villain and the first catch: Olivia first", true, true, false, 1},
        {"Olivia seen, first catch: the tambour key", true, true, true, 2},
        {"Olivia seen, no catch yet", true, false, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewCorridor();
        Vestibule().m_bTrailer2Shown = c.villain;
        Vestibule().m_b2CatchMorvaynePlayed = c.firstCatch;
        S().m_bTrailer2Shown = c.oliviaSeen;
        EnterCorridor();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(TrailerRunning(size_t(i)), i == c.running) << "cut-scene " << i;
        Seconds(5);
        // A cut-scene's flag is expected once it has run to its end, which the five seconds allow
        // for. Olivia's flag may also have been set beforehand by the row, hence the two-part
        // condition.
        EXPECT_EQ(S().m_bTrailer2Shown, c.oliviaSeen || c.running == 1);
        EXPECT_EQ(S().m_bTrailer3Shown, c.running == 2);
        // The handle is put in the list by the end of Olivia's cut-scene. In the rows where her
        // flag was merely set in advance that end never ran, so no handle is expected there.
        EXPECT_EQ(HasPickable("handle_without_dowel"), c.running == 1);
        EXPECT_EQ(app->Inventory().HasItem("inventory_tambour_key"), c.running == 2);
        if (c.running == 2) {
            EXPECT_TRUE(app->FoundWindow().IsOpen());
        }
    }
}

TEST_F(Corridor, OliviaBrokenOffPlaysAgainAndLeavesOneHandle)
{
    NewCorridor();
    Vestibule().m_bTrailer2Shown = true;
    EnterCorridor();
    ASSERT_TRUE(TrailerRunning(1));
    // Leaves the corridor one second into the cut-scene. Its flag is set at the end and not at the
    // start, so the scene still counts as unseen and the next entry starts it from scratch.
    SwitchTo(STATE_SCREEN_01);
    Seconds(1);
    EXPECT_FALSE(S().m_bTrailer2Shown);
    EnterCorridor();
    EXPECT_TRUE(TrailerRunning(1));
    Seconds(5);
    EXPECT_TRUE(S().m_bTrailer2Shown);
    // The end adding the handle again must not list it twice.
    S().OnTrailer2End();
    EXPECT_EQ(std::count_if(S().Pickables().begin(), S().Pickables().end(),
                            [](const auto& p) { return p.widgetName == "handle_without_dowel"; }),
              1);
}

TEST_F(Corridor, TheDogRunsOnceAfterTheSecondCatch)
{
    NewCorridor();
    Vestibule().m_b3CatchPiperPlayed = true;
    EnterCorridor();
    // The flag is already set while the animation is still playing, so it marks the start of the
    // run. That is why leaving the corridor early does not bring the dog back on the next entry.
    EXPECT_TRUE(S().m_bDogRunPlayed);
    EXPECT_TRUE(Playing("screen\\screen_02\\02_dog_run.xml"));
    Seconds(2);
    SwitchTo(STATE_SCREEN_01);
    EnterCorridor();
    EXPECT_FALSE(Playing("screen\\screen_02\\02_dog_run.xml"));
}

// ---- the window, the map lesson and the falling luggage ----

TEST_F(Corridor, KerchiefTeachesTheMapAndTheLuggageFallsOnce)
{
    NewCorridor();
    // The luggage's tutorial step depends on this flag of the compartment. Without it
    // m_iCurrentMessage would stay at -1 and the tutorial checks at the end of this test would
    // fail.
    Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted = true;
    EnterCorridor();
    OpenZoom(2);
    EXPECT_TRUE(S().m_bWindowMessageShown);
    EXPECT_TRUE(Playing("screen\\screen_02\\zoom_2\\ghost_text_cutscene.xml"));
    EXPECT_FALSE(HasTarget("z2_take_kerchief")); // not before the ghost text has ended
    Seconds(2);
    EXPECT_TRUE(HasTarget("z2_take_kerchief"));

    // The kerchief is stuck while the window is shut.
    ASSERT_TRUE(Click("z2_take_kerchief"));
    // The click reaches the kerchief but the shut window holds it. The order the scene enforces is
    // key, window, kerchief, and the test walks through it with a check after each step.
    EXPECT_FALSE(S().m_bKerchiefTaken);
    Carry("inventory_conductor_key", "Window knob");
    ASSERT_TRUE(Click("z2_Target_use_conductor_key"));
    EXPECT_TRUE(S().m_bConductorKeyUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_conductor_key"));
    EXPECT_FALSE(HasTarget("z2_Target_use_conductor_key"));
    EXPECT_DOUBLE_EQ(std::stod(Prop("window", "TileAnimFrameIndex")), 1.0);
    ASSERT_TRUE(Click("z2_window"));
    EXPECT_TRUE(S().m_bWindowOpened);
    Seconds(1);
    // Opening the window refreshes nothing: its picture follows at the next refresh.
    EXPECT_DOUBLE_EQ(std::stod(Prop("window", "TileAnimFrameIndex")), 1.0);

    ASSERT_TRUE(Click("z2_take_kerchief"));
    EXPECT_TRUE(S().m_bKerchiefTaken);
    // Taking the kerchief does not hand over the map at once: the map is granted when its flight
    // to the HUD ends, and the state moves on to 1 only after the frame has closed. The checks
    // below follow that chain, with the luggage falling last.
    EXPECT_FALSE(app->HasMap());
    EXPECT_EQ(S().m_iCurState, 0);
    Seconds(1); // the map flies to the HUD, then the frame closes with its tail
    EXPECT_TRUE(app->HasMap());
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    Seconds(2);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_EQ(S().m_iCurState, 1);
    Seconds(3);
    EXPECT_TRUE(S().m_bShakeSuitcaseFallPlayed);
    EXPECT_TRUE(HasTarget("Target_Screen_02_h1"));
    EXPECT_DOUBLE_EQ(std::stod(Prop("window", "TileAnimFrameIndex")), 3.0);
    // The way in shows while the luggage scene has work.
    EXPECT_EQ(Visible("Target_Screen_02_h1"), THiddenObjectGame::SceneHasPendingActions(102, app->GetScene(STATE_SCREEN_02H1)));
    // The tutorial now points at the luggage; entering it moves past the last step.
    EXPECT_EQ(S().m_iCurrentMessage, 0);
    EXPECT_TRUE(app->TutorialWindow().m_bTutorialVisible);

    // Opening and closing the window again lets nothing fall any more.
    S().ShowZoom(2, true, false);
    // No time needs to pass before the check. In ALuggageFallSavedMidRunResumesAndOpensTheLuggage
    // the same two calls start the fall at once, so a second fall would already be playing here.
    // The state being 1 is what holds it back.
    S().ShowZoom(2, false, false);
    EXPECT_FALSE(Playing(kFall));
    EXPECT_EQ(S().m_iCurState, 1);

    // Hands the widget straight to the handler, so this step does not depend on whether the
    // luggage scene has work left and its way in is shown.
    S().OnTargetObjectClick(Widget("Target_Screen_02_h1"));
    EXPECT_EQ(S().m_iCurrentMessage, 1);
    EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
}

TEST_F(Corridor, TheLuggageTutorialStepShowsAgainOnEntryAndOnlyWithTheCompartmentsTutorial)
{
    for (bool tutorial : {false, true}) {
        SCOPED_TRACE(tutorial);
        NewCorridor();
        Scene<TScreen_01>(STATE_SCREEN_01).m_bTutorialStarted = tutorial;
        // Both passes of the loop share one app, so a message left open by what came before is
        // closed and given half a second to go. Otherwise the pass could read a tutorial state
        // that is not its own.
        app->TutorialWindow().Close();
        Seconds(0.5);
        EnterCorridor();
        // Runs the end of the fall directly, without playing the animation. The step it leaves is
        // 0 for the luggage message or -1 when no tutorial is running.
        S().OnSuitcaseFallEnd();
        EXPECT_EQ(S().m_iCurrentMessage, tutorial ? 0 : -1);
        EXPECT_EQ(app->TutorialWindow().m_bTutorialVisible, tutorial);
        if (!tutorial)
            continue;
        EXPECT_EQ(Prop("tut_text", "Text"),
                  "Hidden Object Locations are indicated by special sparkles. Click here to enter a hidden object "
                  "scene.");
        // A game saved while the message shows: the same step again on entry.
        ASSERT_TRUE(Reload());
        Seconds(1);
        EXPECT_EQ(S().m_iCurrentMessage, 0);
        EXPECT_TRUE(app->TutorialWindow().m_bTutorialVisible);
        EXPECT_NE(Prop("tut_text", "Text").find("Hidden Object Locations"), std::string::npos);
        // The hub has no step of its own and closes the message; back in the corridor none
        // is showing on entry, so none is brought back, and the step stays where it was.
        SwitchTo(STATE_SCREEN_06);
        Seconds(1);
        EXPECT_EQ(Widget("tut_text"), nullptr);
        EnterCorridor();
        EXPECT_EQ(S().m_iCurrentMessage, 0);
        EXPECT_FALSE(app->TutorialWindow().m_bTutorialVisible);
        EXPECT_EQ(Widget("tut_text"), nullptr);
    }
}

TEST_F(Corridor, LeavingTheWindowDuringTheGhostTextStopsOliviasCryAndTheTextComesOnce)
{
    NewCorridor();
    EnterCorridor();
    OpenZoom(2);
    TSoundEffect* cry = app->SoundEffects()->Find("SE_Olivia_help_me_scr02_z2");
    // The sound is looked up once while the ghost text runs and the same pointer is asked again
    // later. It has to be heard first, or the idle check after the close would prove nothing.
    ASSERT_NE(cry, nullptr);
    ASSERT_TRUE(Playing("screen\\screen_02\\zoom_2\\ghost_text_cutscene.xml"));
    EXPECT_FALSE(cry->IsIdle());
    // The window cannot be clicked while the text shows.
    ASSERT_TRUE(Click("z2_window"));
    // Click still returns true when the window ignores it, so its result says nothing about the
    // effect. The missing remark is what shows that the click was not answered.
    EXPECT_EQ(Prop("hint_text", "Text").find("A window is locked"), std::string::npos);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    // Checked right after the close, before any further seconds are run: the cry is stopped by
    // closing the frame and not by reaching its own end. The ghost text itself keeps running
    // behind the frame.
    EXPECT_TRUE(cry->IsIdle());
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_TRUE(HasTarget("z2_take_kerchief")); // the text ended behind the closed frame
    OpenZoom(2);
    EXPECT_FALSE(Playing("screen\\screen_02\\zoom_2\\ghost_text_cutscene.xml"));
    EXPECT_TRUE(cry->IsIdle());
}

TEST_F(Corridor, ALuggageFallSavedMidRunResumesAndOpensTheLuggage)
{
    NewCorridor();
    EnterCorridor();
    // Closing the window's frame starts the fall only when the kerchief is gone and the state is
    // still 0. Setting the flag by hand skips the key, the window and the map's flight.
    S().m_bKerchiefTaken = true;
    S().ShowZoom(2, true, false);
    S().ShowZoom(2, false, false); // the frame hides: its on-closed step lets the luggage fall
    ASSERT_TRUE(Playing(kFall));
    Seconds(0.8);
    const float savedFrame = Anim(kFall)->GetCurrentFrame();
    // Proves that the save is made in the middle of the run. After the reload the frame may be
    // equal or higher, since the resumed animation can move on while the game loads; a lower one
    // would mean that it started over.
    ASSERT_GT(savedFrame, 10.0f);
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_02);
    EXPECT_FALSE(S().m_bShakeSuitcaseFallPlayed);
    EXPECT_TRUE(Playing(kFall));
    EXPECT_GE(Anim(kFall)->GetCurrentFrame(), savedFrame);
    Seconds(2);
    EXPECT_TRUE(S().m_bShakeSuitcaseFallPlayed);
    EXPECT_TRUE(HasTarget("Target_Screen_02_h1"));
    EXPECT_EQ(Prop("HO_ani", "Image"), "screen\\screen_02\\HO_ani");
    // From the next entry on the luggage's picture is gone.
    SwitchTo(STATE_SCREEN_01);
    EnterCorridor();
    EXPECT_EQ(Prop("HO_ani", "Image"), "");
}

TEST_F(Corridor, ATesterEntersWithTheLuggageAlreadyDown)
{
    // The name given to NewGame stands in the first list, and that is what makes the entry skip
    // ahead: the state is 1 at once, the lens and the third book pages are owned, and the
    // vestibule and screen 5 are moved on too.
    app->SetDeveloperNames({"Tess"}, {});
    NewGame(1, "Tess");
    S().m_bTrailer1Shown = true;
    EnterCorridor();
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(app->HasLens());
    EXPECT_TRUE(Vestibule().m_bTrailer2Shown);
    EXPECT_EQ(Scene<TScreen_05>(STATE_SCREEN_05).m_iCurState, 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_book_pages_3"));
    // The same three lines start the luggage fall in a normal game. Here the state is already 1
    // when the frame closes, so nothing falls.
    S().m_bKerchiefTaken = true;
    S().ShowZoom(2, true, false);
    S().ShowZoom(2, false, false);
    EXPECT_FALSE(Playing(kFall));
}

// ---- the table and the book ----

TEST_F(Corridor, GlassTowelAndCorkInAnyOrderRevealTheBookOnce)
{
    // Has to start in strcmp order. next_permutation returns false after the last ordering, so
    // from the sorted start the loop sees all 3! = 6 orders, while an unsorted start would skip
    // those that sort before it.
    std::array<const char*, 3> order = {"z3_cork", "z3_glass", "z3_towel"};
    do {
        SCOPED_TRACE(std::string(order[0]) + " " + order[1] + " " + order[2]);
        NewCorridor();
        AfterOlivia();
        EnterCorridor();
        OpenZoom(3);
        Carry("inventory_corkscrew", "Corkscrew");
        ASSERT_TRUE(Click("z3_Target_use_corkscrew"));
        ASSERT_TRUE(S().m_bCorkscrewUsed);
        Seconds(1);
        for (size_t i = 0; i < order.size(); ++i) {
            ASSERT_TRUE(Click(order[i]));
            // The book is uncovered by whichever of the three goes last. With cork, glass, towel
            // the animation must be absent after the cork and after the glass, and playing right
            // after the towel.
            EXPECT_EQ(Playing(kViehala), i == 2) << "after " << order[i];
        }
        Seconds(1.5);
        EXPECT_FALSE(Playing(kViehala));
        EXPECT_TRUE(S().m_bBookViehalaPlayed);
        for (const char* spot : {"z3_Target_SS", "z3_Target_Book_Closed", "z3_Target_use_medallion"})
            EXPECT_TRUE(HasTarget(spot)) << spot;
        EXPECT_FALSE(Visible("bottle"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_cork"));
    } while (std::next_permutation(order.begin(), order.end(), [](const char* a, const char* b) {
        // Compares the text. Without this comparator the pointers would be compared, and their
        // order has nothing to do with the names, so the loop could end early.
        return std::strcmp(a, b) < 0;
    }));
}

TEST_F(Corridor, UseSpotsTakeOnlyTheirItem)
{
    struct UseCase {
        int zoom;
        const char* spot;
        const char* item;
        // A pointer to member lets one loop check a different flag in each row. It is read as
        // S().*c.flag, which works because the corridor scene has the TCorridorState members.
        bool TCorridorState::*flag;
        const char* remark;
    };
    const UseCase cases[] = {
        {1, "z1_Target_use_silver_flower", "inventory_silver_flower", &TCorridorState::m_bSilverFlowerUsed,
         "What an intricate lock."},
        {2, "z2_Target_use_conductor_key", "inventory_conductor_key", &TCorridorState::m_bConductorKeyUsed,
         "A window is locked"},
        {3, "z3_Target_use_corkscrew", "inventory_corkscrew", &TCorridorState::m_bCorkscrewUsed,
         "Fine wine, tightly corked."},
        {3, "z3_Target_use_medallion", "inventory_intricate_key", &TCorridorState::m_bIntricateKeyUsed,
         "I think this book could be opened only"},
        {0, "Target_use_broom", "inventory_broom", &TCorridorState::m_bBroomUsed, "It is better to clean this mess."},
    };
    for (const UseCase& c : cases) {
        SCOPED_TRACE(c.spot);
        // Each row starts from a new game, so flags, used items and removed spots of the row
        // before cannot influence it.
        NewCorridor();
        AfterOlivia();
        // With the ghost text marked as seen, opening zoom 2 does not start it. Otherwise the row
        // for the window would click while the text blocks the close-up.
        S().m_bWindowMessageShown = true;
        S().m_bSSZ3Used = S().m_bBookViehalaPlayed = true;
        EnterCorridor();
        // The medallion spot is normally added when the book's reveal ends. That flag was only set
        // by hand here, so the spot has to be added by hand as well. The lens flag set above keeps
        // it from ignoring clicks.
        S().AddTargetObject("z3_Target_use_medallion", 2);
        // Zoom 0 stands for the corridor view itself, where the broom's spot lies, so no close-up
        // is opened for that row.
        if (c.zoom)
            S().ShowZoom(c.zoom, true, false);
        S().UpdateParticles();

        ASSERT_TRUE(Click(c.spot)); // nothing carried: the hero's remark
        EXPECT_NE(Prop("hint_text", "Text").find(c.remark), std::string::npos) << Prop("hint_text", "Text");
        EXPECT_FALSE(S().*c.flag);

        // Overwrites the remark of the first click. Without this the old text would still be in
        // the widget and the check that the wrong item brings no line would fail.
        app->HintWindow().ShowText("-", "0xFFFFFFFF");
        Carry("inventory_glass", "Glass"); // another item: no line, no change
        ASSERT_TRUE(Click(c.spot));
        EXPECT_EQ(Prop("hint_text", "Text").find(c.remark), std::string::npos);
        EXPECT_FALSE(S().*c.flag);
        EXPECT_TRUE(HasTarget(c.spot));
        // Takes the glass off the cursor before the right item is carried. The glass stays in the
        // inventory, which the last check of the row confirms: a use removes its own item and no
        // other.
        app->GameCursor().AttachWidget(nullptr, 0, true);

        Carry(c.item);
        ASSERT_TRUE(Click(c.spot));
        EXPECT_TRUE(S().*c.flag);
        EXPECT_FALSE(HasTarget(c.spot));
        EXPECT_FALSE(app->Inventory().HasItem(c.item));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_glass"));
    }
}

// The lock's flower and the corkscrew sound once the item and the spot are gone, before
// what the use opens: the cork to pick, the door's exit shown by the refresh.
TEST_F(Corridor, TheFlowerAndTheCorkscrewSoundAfterTheSpotIsGone)
{
    struct UseCase {
        int zoom;
        const char* spot;
        const char* item;
        const char* sound;
        std::string animation;
        bool TCorridorState::*flag;
    };
    const UseCase cases[] = {
        {1, "z1_Target_use_silver_flower", "inventory_silver_flower", "SE_x2_dooropen",
         "screen\\screen_02\\zoom_1\\use_silver_flower.xml", &TCorridorState::m_bSilverFlowerUsed},
        {3, "z3_Target_use_corkscrew", "inventory_corkscrew", "SE_x2_cork", kZoom3 + "use_corkscrew.xml",
         &TCorridorState::m_bCorkscrewUsed},
    };
    for (const UseCase& c : cases) {
        SCOPED_TRACE(c.spot);
        NewCorridor();
        AfterOlivia();
        EnterCorridor();
        S().ShowZoom(c.zoom, true, false);
        S().UpdateParticles();
        // The flower's row opens the door's exit in its refresh, the corkscrew's gives the cork
        // before it: both after the sound.
        UseAtSound seen;
        // The conditions are passed as callables, not as values, because they have to be evaluated
        // at the moment the sound starts, in the middle of the click below. The last one tells
        // whether the cork or the exit was already there at that moment.
        WatchUse(
            c.sound, seen, [&] { return S().*c.flag; }, c.animation, c.item, [&] { return HasTarget(c.spot); },
            [&] { return HasPickable("z3_cork") || Visible("Target_Screen_06"); });
        Carry(c.item);
        ASSERT_TRUE(Click(c.spot));
        // Ends the watch before the results are read. Its callables refer to this iteration's row,
        // so it must not outlive the loop body.
        logWatch = nullptr;
        seen.ExpectUsedUp();
        EXPECT_FALSE(seen.more) << "what the use opens comes after the sound";
        // Once the click is over the result must be there, and only the row's own: the corkscrew
        // gives the cork and opens no exit, the flower opens the exit and gives no cork.
        EXPECT_EQ(HasPickable("z3_cork"), c.zoom == 3);
        EXPECT_EQ(Visible("Target_Screen_06"), c.zoom == 1);
    }
}

TEST_F(Corridor, BeforeTheVillainTheGlassAndTheBottleIgnoreClicks)
{
    NewCorridor();
    EnterCorridor();
    OpenZoom(3);
    // Until both villain flags are set, the glass and the corkscrew's spot are blocked through the
    // widget's own property, and the glass has no sparkle. The towel is exempt and can be taken
    // early.
    EXPECT_EQ(Prop("z3_glass", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Prop("z3_Target_use_corkscrew", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Prop("z3_Particle_glass", "Visible"), "0");
    ASSERT_TRUE(Click("z3_towel"));
    EXPECT_TRUE(S().m_bTowelTaken);
}

TEST_F(Corridor, TheLensFindsTheNicheAndTheKeyOpensTheBook)
{
    NewCorridor();
    AfterOlivia();
    app->SetHasLens(true);
    S().m_bGlassTaken = S().m_bTowelTaken = S().m_bCorkscrewUsed = S().m_bCorkTaken = true;
    EnterCorridor();
    OpenZoom(3);
    // The flags for glass, towel, corkscrew and cork were set directly, so no last click started
    // the book's reveal. Calling its end by hand adds the spots that the lens and the key need.
    S().OnBookViehalaEnd();
    EXPECT_TRUE(S().IsSecondSightAvailable());
    EXPECT_TRUE(Visible("z3_Particle_SS"));
    // The medallion spot is not usable before the lens has shown the niche.
    EXPECT_EQ(Prop("z3_Target_use_medallion", "IgnoreMouseClicks"), "1");
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z3_Target_SS"));
    EXPECT_TRUE(S().m_bSSZ3Used);
    ASSERT_NE(app->musicTracks, nullptr);
    // Track 9 is the incoming one while the lens animation runs and track 1 after it has ended, so
    // this has to be read before the second passes.
    EXPECT_EQ(app->musicTracks->IncomingTrack(), 9);
    Seconds(1); // "z3_SS.xml" ends: the music goes back to track 1
    EXPECT_EQ(app->musicTracks->IncomingTrack(), 1);
    EXPECT_EQ(Carried(), "");
    // The lens leaves the cursor but its widget has to survive, unlike the items above that are
    // used up by their spot.
    EXPECT_NE(Widget("GAMEMENU_L_SS_glow_ani"), nullptr);
    EXPECT_FALSE(S().IsSecondSightAvailable());
    EXPECT_FALSE(Visible("z3_Particle_SS"));
    EXPECT_EQ(Prop("z3_Target_use_medallion", "IgnoreMouseClicks"), "0");

    Carry("inventory_intricate_key", "Intricate Key");
    ASSERT_TRUE(Click("z3_Target_use_medallion"));
    EXPECT_TRUE(S().m_bIntricateKeyUsed);
    EXPECT_TRUE(HasTarget("z3_Target_next"));
    EXPECT_TRUE(HasTarget("z3_Target_prev"));
    EXPECT_TRUE(Visible("book_open"));
    EXPECT_FALSE(Visible("book_closed"));
}

TEST_F(Corridor, TheTornPagesSetHowFarTheBookTurns)
{
    // The limit is the last page the book can reach: 4 without torn pages, 8 with the first, 9
    // with both. In the first row the clicks lead from 1 to 2, 3 and 4, and then the arrow stops
    // taking clicks.
    const struct {
        bool firstPages, secondPages;
        int from, limit;
    } cases[] = {{false, false, 1, 4}, {true, false, 4, 8}, {true, true, 8, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        NewCorridor();
        S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
        S().m_bEmeraldTaken = S().m_bHandleWithoutDowelUsed = S().m_bDoorHandleTaken = true;
        S().m_bBookPages1Used = c.firstPages;
        S().m_bBookPages3Used = c.secondPages;
        S().m_iCurPage = c.from;
        EnterCorridor();
        // The arrow's target is normally added by using the key on the book. Since
        // m_bIntricateKeyUsed was set directly, the test adds it itself, as the other book tests
        // do.
        S().AddTargetObject("z3_Target_next", 14);
        OpenZoom(3);
        for (int p = c.from; p < c.limit; ++p) {
            ASSERT_TRUE(Click("z3_Target_next"));
            EXPECT_EQ(S().m_iCurPage, p + 1);
            EXPECT_TRUE(Playing(kZoom3 + "next_to_" + std::to_string(p + 1) + ".xml"));
            Seconds(0.6);
        }
        EXPECT_EQ(Prop("z3_Target_next", "IgnoreMouseClicks"), "1");
        // A click that reaches it anyway turns nothing.
        S().OnTargetObjectClick(Widget("z3_Target_next"));
        EXPECT_EQ(S().m_iCurPage, c.limit);
        EXPECT_FALSE(Playing(kZoom3 + "next_to_" + std::to_string(c.limit + 1) + ".xml"));
        EXPECT_EQ(HasPickable("z3_letter"), c.limit == 9);
    }
}

TEST_F(Corridor, TurningBackFromPage4HidesTheEmeraldFromHints)
{
    NewCorridor();
    S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
    S().m_iCurPage = 3;
    EnterCorridor();
    S().AddTargetObject("z3_Target_next", 14);
    S().AddTargetObject("z3_Target_prev", 14);
    OpenZoom(3);
    // Gives false both when the emerald is not listed and when its hint is switched off, so the
    // checks below are about hints and not about presence.
    auto emeraldHint = [&] {
        for (const auto& p : S().Pickables())
            if (p.widgetName == "z3_emerald")
                return p.bHintEnabled;
        return false;
    };
    EXPECT_FALSE(emeraldHint());
    ASSERT_TRUE(Click("z3_Target_next"));
    // Checked before the page has finished turning: the hint follows the page number, which
    // changes at the click, and not the end of the animation. Turning back to 3 switches it off
    // just as promptly.
    EXPECT_TRUE(emeraldHint());
    Seconds(0.6);
    ASSERT_TRUE(Click("z3_Target_prev"));
    EXPECT_EQ(S().m_iCurPage, 3);
    EXPECT_FALSE(emeraldHint());
}

TEST_F(Corridor, AfterTheFirstTornPagesTheBookTurnsOnlyForwardAlsoAfterAReload)
{
    NewCorridor();
    S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
    S().m_bEmeraldTaken = S().m_bHandleWithoutDowelUsed = S().m_bDoorHandleTaken = true;
    S().m_iCurPage = 4;
    EnterCorridor();
    S().AddTargetObject("z3_Target_next", 14);
    S().AddTargetObject("z3_Target_prev", 14);
    OpenZoom(3);
    Carry("inventory_book_pages_1", "Book Pages");
    ASSERT_TRUE(Click("z3_Target_use_book_pages_1"));
    EXPECT_TRUE(S().m_bBookPages1Used);
    EXPECT_FALSE(HasTarget("z3_Target_prev"));
    // The first pass clicks in the running session, the second in the game restored from its save.
    // Page 4 in both shows that the restore does not add the backward target again.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        ASSERT_TRUE(Click("z3_Target_prev")); // still shown, but nothing answers it
        EXPECT_EQ(S().m_iCurPage, 4);
        ASSERT_TRUE(Reload());
        Seconds(1);
    }
}

TEST_F(Corridor, TheLetterClosesTheTableForGood)
{
    NewCorridor();
    S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
    S().m_bEmeraldTaken = S().m_bHandleWithoutDowelUsed = S().m_bDoorHandleTaken = true;
    S().m_bBookPages1Used = S().m_bBookPages3Used = true;
    S().m_iCurPage = 8;
    EnterCorridor();
    S().AddTargetObject("z3_Target_next", 14);
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_next"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z3_letter"));
    EXPECT_TRUE(S().m_bLetterTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_letter"));
    // The way into the close-up is gone as soon as the letter is taken, while the open frame
    // closes by itself later. The three seconds are for that second part.
    EXPECT_FALSE(HasTarget("Target_zoom_3"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom3);
}

// ---- saving and restoring ----

TEST_F(Corridor, TheSaveRecordKeepsItsNamesAndOrder)
{
    NewCorridor();
    EnterCorridor();
    // Recognisable values that can be found again in the record as 6 and 1. The tutorial has not
    // started in this game, so its step is written as -1.
    S().m_iCurPage = 6;
    S().m_bDogRunPlayed = true;
    S().SaveState();
    TiXmlElement* record = SavedRecord("Screen_02State", "Screen_02State");
    ASSERT_NE(record, nullptr);
    std::vector<std::string> attributes;
    // Walks the attributes in stored order and compares the whole list, so a renamed, missing,
    // additional or moved attribute fails alike.
    for (const TiXmlAttribute* a = record->FirstAttribute(); a; a = a->Next())
        attributes.push_back(a->Name());
    const std::vector<std::string> wantAttributes = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bConductorKeyUsed", "m_bWindowOpened", "m_bKerchiefTaken",
        "m_bCorkscrewUsed", "m_bGlassTaken", "m_bTowelTaken", "m_bCorkTaken", "m_bSilverFlowerUsed",
        "m_bIntricateKeyUsed", "m_bShakeSuitcaseFallPlayed", "m_bBroomUsed", "m_bHandleWithoutDowelTaken",
        "m_bTrailer1Shown", "m_bTrailer2Shown", "m_bTrailer3Shown", "m_bSSZ3Used", "m_bWindowMessageShown",
        "m_bEmeraldTaken", "m_bDoorHandleTaken", "m_bHandleWithoutDowelUsed", "m_iCurPage", "m_bBookViehalaPlayed",
        "m_bDogRunPlayed", "m_bBookPages1Used", "m_bBookPages3Used", "m_bLetterTaken", "m_iCurrentMessage"};
    EXPECT_EQ(attributes, wantAttributes);
    EXPECT_STREQ(record->Attribute("m_iCurPage"), "6");
    EXPECT_STREQ(record->Attribute("m_iCurrentMessage"), "-1");
    EXPECT_STREQ(record->Attribute("m_bDogRunPlayed"), "1");
    std::vector<std::string> children;
    for (const TiXmlElement* c = record->FirstChildElement(); c; c = c->NextSiblingElement())
        children.push_back(c->Value());
    // The names mostly follow the animation files, but 02_dog_run.xml is stored as x02_dog_run: an
    // XML element name may not begin with a digit.
    const std::vector<std::string> wantChildren = {
        "open_door_screen_06", "use_broom", "MOVIE_train_shake_suitcase_fall", "x02_shake_shards", "x02_dog_run",
        "use_silver_flower", "ghost_text_cutscene", "open_window", "use_conductor_key", "z2_HUD_map",
        "use_intricate_key", "use_corkscrew", "z3_SS", "book_viehala", "use_handle_without_dowel", "use_book_pages_1",
        "use_book_pages_3", "HiddenObjectGame"};
    EXPECT_EQ(children, wantChildren);
}

TEST_F(Corridor, ABookSavedOnPage6RestoresItsLookWithoutPlaying)
{
    NewCorridor();
    S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
    S().m_bEmeraldTaken = S().m_bHandleWithoutDowelUsed = S().m_bDoorHandleTaken = true;
    S().m_bBookPages1Used = true;
    S().m_iCurPage = 6;
    EnterCorridor();
    S().ShowZoom(3, true, false);
    // The first torn pages went in halfway through their animation.
    GameAnim::Play(kZoom3 + "use_book_pages_1.xml", nullptr, false);
    // Stops the torn pages partway, so their saved frame is neither the start nor the end. A
    // restore that simply jumped to one of the ends would then be noticed.
    Seconds(0.3);
    GameAnim::Stop(kZoom3 + "use_book_pages_1.xml");
    const float pagesFrame = Anim(kZoom3 + "use_book_pages_1.xml")->GetCurrentFrame();
    ASSERT_GT(pagesFrame, 2.0f);
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_02);
    EXPECT_TRUE(S().m_bZoom3);
    EXPECT_EQ(S().m_iCurPage, 6);
    for (int page = 2; page <= 9; ++page) {
        hxAnimation* turn = Anim(kZoom3 + "next_to_" + std::to_string(page) + ".xml");
        ASSERT_NE(turn, nullptr);
        EXPECT_FALSE(turn->IsPlaying()) << page;
        // With page 6 saved, the turns to pages 2 to 6 must stand at their last frame, 15, and
        // those to 7, 8 and 9 at 0. None may be playing, or the book would leaf through itself on
        // loading.
        if (page <= 6)
            EXPECT_FLOAT_EQ(turn->GetCurrentFrame(), 15.0f) << page;
        else
            EXPECT_FLOAT_EQ(turn->GetCurrentFrame(), 0.0f) << page;
    }
    // The saved frame comes back as a whole number, so a stop at 4.7, for instance, is restored as
    // 4. The page picture checked below is frame 5 for page 6, as its frames count from 0.
    EXPECT_FLOAT_EQ(Anim(kZoom3 + "use_book_pages_1.xml")->GetCurrentFrame(), std::floor(pagesFrame));
    // Pages 5 and 6 were turned after the torn pages went in: their look is the last.
    EXPECT_DOUBLE_EQ(std::stod(Prop("z3_page", "TileAnimFrameIndex")), 5.0);
}

TEST_F(Corridor, TheSavedZoomReopensAndFlagsOnlyLoadTouchesNoWidget)
{
    NewCorridor();
    EnterCorridor();
    OpenZoom(2);
    ASSERT_TRUE(SaveGame());
    // Fresh scene objects over the same document, the corridor's widgets still standing.
    app->SwitchState(STATE_NONE, true);
    app->CreateScenes();
    // Set after the new scenes exist and right before the load, so that any widget write by the
    // flags-only load would replace the 7 or the 0.
    SetWidgetSentinels();
    S().LoadState(true);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_TRUE(S().m_bWindowMessageShown);
    EXPECT_DOUBLE_EQ(std::stod(Prop("window", "TileAnimFrameIndex")), 7.0);
    EXPECT_EQ(Prop("Target_zoom_1", "Visible"), "0");
    EXPECT_TRUE(S().Targets().empty());

    // The full load is the counterpart: it does write the widgets, so Target_zoom_1 loses its
    // sentinel and is visible again, and only the contents of the saved zoom 2 are shown.
    ASSERT_TRUE(LoadGame());
    ASSERT_EQ(app->State(), STATE_SCREEN_02);
    Seconds(1);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_TRUE(Visible("z2_window"));
    EXPECT_FALSE(Visible("z3_glass"));
    EXPECT_TRUE(Visible("Target_zoom_1"));
}

// ---- sparkles, exits and hints ----

TEST_F(Corridor, SparklesOfZoomsAndSpotsShowOnlyAtDifficulty1)
{
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        SCOPED_TRACE(difficulty);
        NewCorridor(difficulty);
        AfterOlivia();
        EnterCorridor();
        for (const char* sparkle : {"Particle_zoom_1", "Particle_zoom_2", "Particle_zoom_3", "Particle_use_broom"})
            EXPECT_EQ(Visible(sparkle), difficulty == 1) << sparkle;
        EXPECT_FALSE(Visible("Particle_handle_without_dowel"));
        OpenZoom(3);
        // The lens sparkle does not follow the difficulty rule: it is expected at all three
        // levels, before and after the reload, while the zoom sparkles stay tied to level 1.
        EXPECT_TRUE(Visible("z3_Particle_SS"));
        ASSERT_TRUE(Reload());
        Seconds(1);
        EXPECT_EQ(Visible("Particle_zoom_1"), difficulty == 1);
        EXPECT_TRUE(Visible("z3_Particle_SS"));
    }
}

TEST_F(Corridor, ExitsOpenWithTheStory)
{
    NewCorridor();
    EnterCorridor();
    EXPECT_FALSE(Visible("Target_Screen_06"));
    EXPECT_FALSE(Visible("Target_Screen_03"));
    EXPECT_FALSE(Visible("Target_use_broom"));
    AfterOlivia();
    S().m_bSilverFlowerUsed = true;
    // Flags changed after the entry have no effect on the widgets by themselves. This call
    // re-evaluates them, opening the exit to screen 6, hiding the used-up zoom 1 and replacing the
    // bottle ship's info spot with the broom's.
    S().UpdateParticles();
    EXPECT_TRUE(Visible("Target_Screen_06"));
    EXPECT_FALSE(Visible("Target_zoom_1"));
    EXPECT_TRUE(Visible("Target_use_broom"));
    EXPECT_FALSE(Visible("Target_info_bottle_ship"));

    // The broom sweeps the glass: the way to the dining car opens and the cursor is empty.
    Carry("inventory_broom", "Broom");
    ASSERT_TRUE(Click("Target_use_broom"));
    EXPECT_TRUE(S().m_bBroomUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_FALSE(app->Inventory().HasItem("inventory_broom"));
    EXPECT_TRUE(Visible("Target_Screen_03"));
    ASSERT_TRUE(Click("Target_Screen_03"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_03);
}

TEST_F(Corridor, TheWayBackIsRefusedWhileAnItemIsCarried)
{
    NewCorridor();
    EnterCorridor();
    Carry("inventory_broom", "Broom");
    ASSERT_TRUE(Click("Target_Back"));
    // The same wait is long enough for the switch further down, so the unchanged state here means
    // that the way back was refused and is not merely still on its way.
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_02);
    app->GameCursor().AttachWidget(nullptr, 0, true);
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_01);
}

TEST_F(Corridor, HintsInsideTheCloseUps)
{
    // Zoom 1 done: the close control, and the charge is kept.
    NewCorridor();
    S().m_bSilverFlowerUsed = true;
    EnterCorridor();
    S().ShowZoom(1, true, false);
    // MakeHint returns whether the charge is used. A finished close-up gives false and still sends
    // the flight, here to the fixed point of the close control.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(HintPoint(), (std::pair<int, int>{112, 273}));

    // Zoom 3 on page 9 with the letter there but not hinted as a pickable object: the
    // charge is used and nothing flies.
    NewCorridor();
    S().m_bSSZ3Used = S().m_bIntricateKeyUsed = S().m_bBookViehalaPlayed = true;
    S().m_bGlassTaken = S().m_bTowelTaken = S().m_bCorkscrewUsed = S().m_bCorkTaken = true;
    S().m_bEmeraldTaken = S().m_bHandleWithoutDowelUsed = S().m_bDoorHandleTaken = true;
    S().m_bBookPages1Used = S().m_bBookPages3Used = true;
    S().m_iCurPage = 9;
    EnterCorridor();
    for (const char* taken : {"z3_glass", "z3_towel", "z3_emerald"})
        Taken(taken);
    // The letter normally appears when page 9 is turned to. The page was set directly, so the
    // letter is listed by hand and its hint then switched off, which leaves the close-up without
    // anything to point at.
    S().AddPickableObject("z3_letter", "inventory_letter", "Letter", "z3_Particle_letter", true, false);
    S().DisablePickableHint("z3_letter");
    S().ShowZoom(3, true, false);
    // Remembers when the last flight began. An unchanged value after MakeHint proves that none was
    // launched, which the return value alone cannot show, as it is true here.
    const float lastFlight = app->HintManager().FlightStart(0);
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(app->HintManager().FlightStart(0), lastFlight);

    // The same with the letter hinted: the flight goes to the letter.
    S().EnablePickableHint("z3_letter");
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(HintPoint(), Centre("z3_letter"));
}

TEST_F(Corridor, TheLensHintPointsAtTheBookAndTheHudLensAtOnce)
{
    NewCorridor();
    AfterOlivia();
    app->SetHasLens(true);
    S().m_bGlassTaken = S().m_bTowelTaken = S().m_bCorkscrewUsed = S().m_bCorkTaken = true;
    S().m_bBookViehalaPlayed = true;
    S().m_bHandleWithoutDowelTaken = true;
    EnterCorridor();
    Taken("z3_glass");
    Taken("z3_towel");
    S().ShowZoom(3, true, false);
    EXPECT_TRUE(S().MakeHint());
    // Read directly after the hint and before HintPoint moves the clock. Flights 0 and 1 must both
    // carry this time, which shows that they start together and not one after the other.
    const float now = float(GetGameTime());
    EXPECT_FLOAT_EQ(app->HintManager().FlightStart(0), now);
    EXPECT_FLOAT_EQ(app->HintManager().FlightStart(1), now);
    EXPECT_EQ(HintPoint(), Centre("z3_Target_SS"));
}

TEST_F(Corridor, TheCorridorViewHintsTheWayForFree)
{
    NewCorridor();
    EnterCorridor();
    // The window's ghost text is the first thing to see.
    EXPECT_FALSE(S().MakeHint());
    EXPECT_EQ(HintPoint(), Centre("Target_zoom_2"));
    // With the broom after Olivia, the broom's spot takes the charge.
    AfterOlivia();
    // With the text seen and the kerchief taken, the window has nothing left to offer, so it no
    // longer comes ahead of the broom's spot.
    S().m_bWindowMessageShown = S().m_bKerchiefTaken = true;
    GiveItem("inventory_broom", "Broom");
    S().UpdateParticles();
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(HintPoint(), Centre("Target_use_broom"));
}

TEST_F(Corridor, PendingWorkEndsOnTheWayBackToTheCompartment)
{
    NewCorridor();
    EnterCorridor();
    S().m_bWindowMessageShown = S().m_bKerchiefTaken = true;
    // The list already holds the corridor's own key, 102, which marks it as visited. The call must
    // return false and leave the list as it was; this is what keeps scenes that ask each other
    // from recursing without end.
    std::vector<int> visited = {102};
    EXPECT_FALSE(S().HasPendingActions(visited));
    EXPECT_EQ(visited, std::vector<int>{102});

    // The compartment and the corridor point at each other: the walk ends.
    visited.clear();
    // The answer is not looked at, only the path: starting from an empty list, the corridor and
    // the compartment must each have entered their key exactly once.
    S().HasPendingActions(visited);
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 102), 1);
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 101), 1);

    std::vector<int> reachable;
    // State 1 brings in the luggage scene and the used flower the vestibule, so the walk has more
    // ways to go. The keys 102, 106 and 101 must still turn up once each, however many ways lead
    // to them.
    S().m_iCurState = 1;
    S().m_bSilverFlowerUsed = true;
    S().CollectScreens(reachable);
    for (int key : {102, 106, 101})
        EXPECT_EQ(std::count(reachable.begin(), reachable.end(), key), 1) << key;
    // The luggage scene hands the list on to the corridor unchanged, adding no key of its own.
    EXPECT_EQ(std::count(reachable.begin(), reachable.end(), 1021), 0);
}

} // namespace
} // namespace gvtest
