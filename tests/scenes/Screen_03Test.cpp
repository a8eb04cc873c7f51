// The dining car on its own layouts: the door that follows the mouse once the latch is open,
// the dog, the running bug, the music box and its cut-scene, the conductor, sparkles, the
// save record, hints and pending work.
#include "game/GameAnim.h"
#include "localisation/LocTable.h"
#include "scenes/opening/Screen_03.h"
#include "scenes/opening/Screen_04P2.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// The path of an animation file is also the key under which GameAnim answers for it: CurrentFrame
// for the door, IsPlaying for the dog and the bug.
const char* const kDoor = "screen\\screen_03\\d_open.xml";
const char* const kDogLoop = "screen\\screen_03\\zoom_1\\z1_loop_after_start.xml";
const char* const kClickDog = "screen\\screen_03\\zoom_1\\click_dog.xml";
const char* const kRunAB = "screen\\screen_03\\zoom_3\\mechanical_bug_run_A-B.xml";

// Fixture that plays the car through its widgets. Targets and items are named by the same strings
// the scene uses, progress is read from the scene's public flags, and several tests set those
// flags directly to jump to a later point in the story.
class DiningCar : public SceneTest {
protected:
    // A new game with the start-up chain (logos, intros) stopped, so that it cannot switch
    // the state away from the car later.
    void Start(int difficulty = 1)
    {
        GameAnim::StopAll();
        NewGame(difficulty);
    }

    // Looks the scene up on each call instead of keeping a reference, because Reload makes the
    // scene objects anew and a kept reference would dangle.
    TScreen_03& Car() { return Scene<TScreen_03>(STATE_SCREEN_03); }

    // A new game in the dining car after the conductor's cut-scene, as its end leaves it:
    // the five close-ups can be opened.
    void EnterAfterConductor(int difficulty = 1)
    {
        Start(difficulty);
        // Has to be set before the switch: entering the car with this flag still false starts the
        // conductor's cut-scene.
        Car().m_bTrailer1Played = true;
        SwitchTo(STATE_SCREEN_03);
        Seconds(1.2);
        // The cut-scene is skipped here, so the registration that its end performs is done by
        // hand. Without it the clicks in OpenZoom would have no registered target.
        for (int k = 1; k <= 5; ++k)
            Car().AddTargetObject("Target_zoom_" + std::to_string(k), 13);
    }

    void OpenZoom(int k)
    {
        // A fatal assertion in a helper leaves the helper, not the test that called it. When a
        // zoom fails to open, the first failure reported here is the cause, and the later ones in
        // the test follow from it.
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
        ASSERT_TRUE(Car().IsZoomOpen(k));
    }

    // Drops a carried item on a spot.
    void Use(const std::string& item, const std::string& spot)
    {
        // The item must be on the cursor before the click, since the spot reacts to what is
        // carried. The result of the click is not checked, so the same helper serves for items
        // that the spot refuses; the tests look at the flags and the inventory afterwards.
        Carry(item);
        Click(spot);
    }

    // Reads whatever the message window holds at the moment. A test that expects the same remark
    // twice has to blank the window in between, or the old text would satisfy the second check.
    std::string Line() { return Prop("hint_text", "Text"); }

    void Hover(const std::string& widget, bool enter)
    {
        // The handlers are called directly with the widget as sender, so no mouse position is
        // involved and a target can be hovered even while it is hidden, as the door test does
        // before the latch is open.
        hxCallbackArgs args;
        args.sender = Widget(widget);
        ASSERT_NE(args.sender, nullptr);
        if (enter)
            Car().OnTargetObjectMouseEnter(&args);
        else
            Car().OnTargetObjectMouseLeave(&args);
    }

    bool Registered(const std::string& target)
    {
        // Looks in the scene's target list, which is a different question from Visible: the first
        // test finds close-up 5 registered while its widget is still hidden.
        const auto& t = Car().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == target; });
    }

    // Asks the car for a hint with the hints recorded.
    bool Hint()
    {
        // Clearing first makes the recorder show this request alone. The manager is handed over
        // each time because a reload or a new game may have put another scene object in place.
        hints.Clear();
        Car().SetHintManager(&hints);
        return Car().MakeHint();
    }

    // Holds where the last hint pointed: a widget name in first, or a screen point in x and y. An
    // empty name together with a negative x means that nothing flew.
    HintRecorder hints;
};

TEST_F(DiningCar, FirstEntryPlaysTheConductorThenOpensTheCloseUpsAndGivesTheBulb)
{
    Start();
    SwitchTo(STATE_SCREEN_03);
    // Checked directly after the switch, before time passes: while the cut-scene is due, neither
    // the targets nor their sparkles may be there.
    EXPECT_FALSE(Registered("Target_zoom_1"));
    EXPECT_FALSE(Visible("Particle_zoom_1")) << "no sparkle before the first cut-scene";
    // Long enough for the whole cut-scene. The flag, the bulb, the journal task and the five
    // targets are all looked for after it has ended.
    Seconds(6);
    EXPECT_TRUE(Car().m_bTrailer1Played);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_indicator_bulb"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_03_conductor_1_dontknow"));
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(Registered("Target_zoom_" + std::to_string(k))) << k;
    EXPECT_TRUE(Visible("Particle_zoom_1"));
    EXPECT_FALSE(Visible("Target_zoom_5")) << "the music box waits for the boy";
    ASSERT_TRUE(Click("sof_ok"));
    OpenZoom(1);
}

TEST_F(DiningCar, TheDoorFollowsTheSpringOnlyOnceTheLatchIsOpen)
{
    EnterAfterConductor();
    Hover("Target_Screen_04", true); // the spring is asked to open the door...
    Seconds(0.5);
    // The bound is below 1 rather than equal to 0, which leaves open what CurrentFrame answers for
    // an animation that has not been set yet.
    EXPECT_LT(GameAnim::CurrentFrame(kDoor), 1.0f) << "...but the door is never set before the latch";
    // Takes the request to open back and gives the spring a second to settle. Otherwise the check
    // for frame 0 after the latch opens could meet a spring that is still being pulled.
    Hover("Target_Screen_04", false);
    Seconds(1);
    EXPECT_FALSE(Visible("Target_Screen_04"));

    OpenZoom(4);
    // A click with empty hands gives the remark and changes nothing; the towel then has to be used
    // before the latch can be clicked.
    Click("z4_Target_use_towel");
    EXPECT_NE(Line().find("gently take out the glass shards first."), std::string::npos) << Line();
    Use("inventory_towel", "z4_Target_use_towel");
    EXPECT_TRUE(Car().m_bTowelUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_towel"));
    ASSERT_TRUE(Click("z4_Target_click_shpingalet"));
    EXPECT_TRUE(Car().m_bShpingaletClicked);
    // The two halves of closing come at different times. The target leaves the list in the same
    // call as the click, so the zoom cannot be opened again, while the zoom itself stays open
    // until its particles have run out.
    EXPECT_FALSE(Registered("Target_zoom_4")) << "removed at once";
    Seconds(2);
    EXPECT_FALSE(Car().m_bZoom4) << "the particle tail closes the zoom";
    EXPECT_TRUE(Visible("Target_Screen_04"));
    EXPECT_FALSE(Visible("Target_zoom_4"));
    EXPECT_EQ(GameAnim::CurrentFrame(kDoor), 0.0f) << "closed until the mouse comes";

    // Over the exit the door swings to frame 20 without overshooting, and back when it leaves.
    Hover("Target_Screen_04", true);
    // Each frame must be at least as far as the one before, and the highest must be exactly 20.
    // Together these rule out both a swing past the end and a bounce back from it; a door that
    // reached 20.4 and settled would fail on top.
    float last = 0.0f, top = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const float f = GameAnim::CurrentFrame(kDoor);
        EXPECT_GE(f, last);
        last = f;
        top = std::max(top, f);
    }
    EXPECT_EQ(top, 20.0f);
    Hover("Target_Screen_04", false);
    Seconds(1);
    EXPECT_EQ(GameAnim::CurrentFrame(kDoor), 0.0f);

    // A long pause advances the spring by 0.1 s at most.
    Hover("Target_Screen_04", true);
    // One jump of the clock followed by a single frame. The loop above shows the door at 20 within
    // 60 frames, so an uncapped step could throw it fully open here; staying below 10 shows that
    // the step was cut.
    clock.Advance(5000);
    Frames(1);
    const float afterPause = GameAnim::CurrentFrame(kDoor);
    EXPECT_GT(afterPause, 0.0f);
    EXPECT_LT(afterPause, 10.0f);
}

TEST_F(DiningCar, TheDogReactsOnlyWhenItsLoopPassEndsAndTheLoopRunsOn)
{
    EnterAfterConductor();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_Target_use_tasty_chiken"));
    // The field is a request that waits for the end of the loop's pass: 1 asks for the growl, 2
    // for the reaction to the chicken, and 0 means that nothing is waiting.
    EXPECT_EQ(Car().m_iUseTastyChickenAnim, 1);
    EXPECT_FALSE(GameAnim::IsPlaying(kClickDog)) << "the growl waits for the pass";
    bool growled = false;
    // Steps frame by frame and stops on the first frame with the growl, so the checks after it see
    // the very moment of the change: the request is already back to 0 and the loop is still
    // playing. The limit of 90 frames keeps a missing growl from hanging the test.
    for (int i = 0; i < 90 && !growled; ++i) {
        Frames(1);
        growled = GameAnim::IsPlaying(kClickDog);
    }
    EXPECT_TRUE(growled);
    EXPECT_EQ(Car().m_iUseTastyChickenAnim, 0);
    EXPECT_TRUE(GameAnim::IsPlaying(kDogLoop));

    // The flag and the removal of the spot take effect with the click, although the animation
    // still waits for the pass. A second chicken therefore cannot be given during the wait.
    Use("inventory_tasty_chiken", "z1_Target_use_tasty_chiken");
    EXPECT_TRUE(Car().m_bTastyChickenUsed);
    EXPECT_EQ(Car().m_iUseTastyChickenAnim, 2);
    EXPECT_FALSE(Registered("z1_Target_use_tasty_chiken"));
    Seconds(1.2);
    EXPECT_EQ(Car().m_iUseTastyChickenAnim, 0);
    EXPECT_TRUE(GameAnim::IsPlaying(kDogLoop));
    EXPECT_FALSE(Visible("dog_idle_ani"));
}

TEST_F(DiningCar, ZoomOneClosesOnlyWhenScoopAndTapAreBothTaken)
{
    EnterAfterConductor();
    OpenZoom(1);
    EXPECT_FALSE(Visible("z1_valve2")) << "the tap is not there before the cork";
    EXPECT_FALSE(Visible("z1_Particle_valve2"));
    EXPECT_TRUE(Visible("z1_scoop"));
    // The refused item must stay in the inventory; a spot that consumed whatever is dropped on it
    // would leave the player unable to catch the bug later.
    Use("inventory_glass", "z1_Target_use_cork");
    EXPECT_FALSE(Car().m_bCorkUsed) << "a wrong item does nothing";
    EXPECT_TRUE(app->Inventory().HasItem("inventory_glass"));
    // The refused glass is still on the cursor. It has to be detached, or the click on the scoop
    // would be made with an item in hand.
    app->GameCursor().AttachWidget(nullptr, 0, false);
    ASSERT_TRUE(Click("z1_scoop"));
    EXPECT_TRUE(Car().m_bScoopTaken);
    // Gives a wrongly started closing time to finish, so the next check would notice it. With the
    // tap still due, the zoom and its target must both remain.
    Seconds(1.5);
    EXPECT_TRUE(Car().m_bZoom1) << "the tap is still there";
    EXPECT_TRUE(Registered("Target_zoom_1"));
    // The cork is what makes the tap appear, so the three steps have an order: the scoop can go at
    // any time, but the tap only after the cork.
    Use("inventory_cork", "z1_Target_use_cork");
    EXPECT_TRUE(Car().m_bCorkUsed);
    EXPECT_TRUE(Visible("z1_valve2"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z1_valve2"));
    EXPECT_TRUE(Car().m_bValveTaken);
    // Taking the second of the two objects starts the closing: the target goes at once, the zoom
    // within the two seconds that follow.
    EXPECT_FALSE(Registered("Target_zoom_1"));
    Seconds(2);
    EXPECT_FALSE(Car().m_bZoom1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_scoop"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_valve2"));
}

TEST_F(DiningCar, TheBugRunsBetweenItsSpotsAndIsCaughtOnlyWhereItSits)
{
    EnterAfterConductor();
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_bug_A"));
    // Position 1 is spot A and 2 is spot B. The number changes with the click to where the bug is
    // going, not when it arrives, so a save made during the run holds the destination.
    EXPECT_EQ(Car().m_iBugPos, 2);
    EXPECT_TRUE(GameAnim::IsPlaying(kRunAB));
    // The mouse gate has already moved over to B while the bug is still on its way. The click
    // below therefore reaches B's widget and is turned down by the scene itself, not by this
    // property.
    EXPECT_EQ(Prop("z3_Target_bug_A", "IgnoreMouseClicks"), "1");
    EXPECT_EQ(Prop("z3_Target_bug_B", "IgnoreMouseClicks"), "0");
    ASSERT_TRUE(Click("z3_Target_bug_B"));
    EXPECT_EQ(Car().m_iBugPos, 2) << "the spot it runs to ignores clicks until it is there";
    // Lets the run end. From then on the same click on B is accepted and sends the bug back to A.
    Seconds(1);
    ASSERT_TRUE(Click("z3_Target_bug_B"));
    EXPECT_EQ(Car().m_iBugPos, 1);
    Seconds(1);

    // The bug sits at A again, so the glass is used there. Both spots are removed although the
    // catch happened at one of them, because there is nothing left to chase.
    Use("inventory_glass", "z3_Target_bug_A");
    EXPECT_TRUE(Car().m_bGlassUsed);
    EXPECT_FALSE(Registered("z3_Target_bug_A"));
    EXPECT_FALSE(Registered("z3_Target_bug_B"));
    // The scene objects are made anew by the reload: look the list up each time.
    auto pickable = [&](const char* n) {
        const auto& p = Car().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == n; });
    };
    EXPECT_FALSE(pickable("z3_mechanical_bug")) << "only when the catch ends";
    // Saved during the catch: the end is re-armed on the next entry.
    ASSERT_TRUE(Reload());
    EXPECT_EQ(app->State(), STATE_SCREEN_03);
    // The first entry was cut short by the reload, so the bug can become pickable here only if the
    // new scene finishes the catch from the saved state.
    Seconds(1.5);
    EXPECT_TRUE(pickable("z3_mechanical_bug"));
}

TEST_F(DiningCar, ARestoredBugAtSpotBSitsThere)
{
    EnterAfterConductor();
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_bug_A"));
    Seconds(1);
    // Taken once the bug rests at B. The number 2 alone would not prove that the picture was moved
    // as well, so the widget's place is compared after the reload.
    const std::string atB = Prop("z3_bug", "Left");
    ASSERT_TRUE(Reload());
    Seconds(0.5);
    EXPECT_EQ(Car().m_iBugPos, 2);
    EXPECT_TRUE(Car().m_bZoom3) << "the open zoom reopens";
    EXPECT_EQ(Prop("z3_bug", "Left"), atB);
    // The save record holds the position as text, hence the comparison with a string.
    EXPECT_EQ(Saved("Screen_03State", "Screen_03State", "m_iBugPos"), "2");
}

TEST_F(DiningCar, ZoomTwoRemarksOnEveryOpeningAndTheNapkinWrapsTheChicken)
{
    EnterAfterConductor();
    OpenZoom(2);
    // The spelling belongs to the expected text and has to match the shown line letter by letter.
    // Correcting it here alone would break the test.
    EXPECT_EQ(Line(), "It feels like somebody just gone without even touchin his meal... how strange...");
    // Blanks the window so that the same remark after the reload must come from the zoom's
    // reopening and not from this first showing.
    app->HintWindow().ShowText("", "0xFFFFFFFF");
    ASSERT_TRUE(Click("z2_salfetk"));
    // The napkin is carried under its own widget name and not under an inventory name: it is taken
    // and used inside the same zoom.
    EXPECT_EQ(Carried(), "z2_salfetk");
    ASSERT_TRUE(Click("z2_Target_chiken"));
    EXPECT_TRUE(Car().m_bSalfetkUsed);
    EXPECT_EQ(Carried(), "");
    // Compares the first character only, so the check does not depend on whether the property
    // writes decimals after the frame number.
    EXPECT_EQ(Prop("tasty_chiken", "TileAnimFrameIndex").substr(0, 1), "1");
    ASSERT_TRUE(Reload());
    Seconds(0.5);
    EXPECT_TRUE(Car().m_bZoom2);
    EXPECT_EQ(Line(), "It feels like somebody just gone without even touchin his meal... how strange...")
        << "also when the entry reopens it";
    ASSERT_TRUE(Click("z2_tasty_chiken"));
    EXPECT_TRUE(Car().m_bTastyChikenTaken);
    Seconds(2);
    EXPECT_FALSE(Car().m_bZoom2);
    EXPECT_FALSE(Registered("Target_zoom_2"));
}

TEST_F(DiningCar, TheMendedMusicBoxEndsInTheBoysCutSceneAndTheHorseshoe)
{
    Start();
    // Both flags must stand before the entry: the first keeps the conductor's cut-scene from
    // playing, the second makes the boy's due.
    Car().m_bTrailer1Played = true;
    Scene<TScreen_06>(STATE_SCREEN_06).m_b4CatchBlackWidowPlayed = true;
    SwitchTo(STATE_SCREEN_03);
    Seconds(6);
    ASSERT_TRUE(Car().m_bTrailer2Played) << "the boy's request runs on entry after the hub's fourth catch";
    EXPECT_TRUE(Visible("Target_Boy"));
    EXPECT_TRUE(Visible("Target_zoom_5"));
    // This test enters through Start and not through EnterAfterConductor, so the music box is
    // registered by hand before it is opened.
    Car().AddTargetObject("Target_zoom_5", 13);
    OpenZoom(5);
    // The repair is a strict chain: take the old handle, fit the winding handle, turn it, add the
    // ballerina, turn again, open the mechanism with the point tool, take the toothpick out. The
    // pauses of 0.6 s let one turn end before the next click.
    ASSERT_TRUE(Click("z5_handle"));
    Use("inventory_winding_handle", "z5_Target_use_handle");
    EXPECT_TRUE(Car().m_bWindingHandleUsed);
    ASSERT_TRUE(Click("z5_handle_ani"));
    EXPECT_TRUE(Car().m_bHandleClicked1);
    Seconds(0.6);
    // Turning the handle gives a different remark at each stage. This second turn names the
    // missing ballerina, and the next one, with both in place, the broken mechanism.
    ASSERT_TRUE(Click("z5_handle_ani"));
    EXPECT_EQ(Line(), "Apparently, there should be a pair of ballerinas in a music box, but only one is inserted.");
    Use("inventory_ballerina", "z5_Target_use_ballerina");
    EXPECT_TRUE(Car().m_bBallerinaUsed);
    EXPECT_FALSE(Registered("z5_Target_use_ballerina"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z5_handle_ani"));
    EXPECT_EQ(Line(), "Ballerinas does not dance... apparently something is broken in the mechanism. Wonder could I "
                      "somehow look inside?");
    Use("inventory_point-tool", "z5_Target_use_manicure_knife");
    EXPECT_TRUE(Car().m_bPointToolUsed);
    Seconds(1);
    EXPECT_EQ(Line(), "Ha! This is the source of breakage. I'd better take it out.");
    ASSERT_TRUE(Click("z5_toothpick"));
    EXPECT_TRUE(Car().m_bToothpickTaken);
    Seconds(1.7); // the box plays, then the frame closes with its tail
    // Playing goes up while the box's zoom is still on its way out and Played follows at the end
    // of the cut-scene. The next test uses that pair to tell a cut-scene that is due from one that
    // is finished.
    EXPECT_TRUE(Car().m_bTrailer3Playing);
    Seconds(2);
    EXPECT_FALSE(Car().m_bZoom5);
    Seconds(5);
    EXPECT_TRUE(Car().m_bTrailer3Played);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_horseshoe"));
    EXPECT_FALSE(Visible("Target_Boy"));
    EXPECT_TRUE(Visible("Target_zoom_5")) << "the box stays";
    EXPECT_TRUE(Visible("Particle_zoom_5")) << "and so does its sparkle";
}

TEST_F(DiningCar, ACutSceneThreeThatIsDuePlaysOnTheNextEntry)
{
    Start();
    // With the first two cut-scenes marked as played, the entry starts neither, and the third is
    // left alone to be examined.
    Car().m_bTrailer1Played = Car().m_bTrailer2Played = true;
    SwitchTo(STATE_SCREEN_03);
    Seconds(1.2);
    Car().m_bTrailer3Playing = true; // the box has played; the car is left before the frame closed
    // The car is left before the reload, so the due cut-scene has to survive in the save record
    // and be picked up by a later entry, not by the reload itself.
    SwitchTo(STATE_SCREEN_02);
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_03);
    Seconds(6);
    EXPECT_TRUE(Car().m_bTrailer3Played);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_horseshoe"));
}

TEST_F(DiningCar, RemarksWithTypographicCharactersAreFoundInTheTextTable)
{
    // Clicked bare, each spot shows its remark in the code page; the table holds it under the
    // car's section.
    const struct {
        int zoom;
        const char* spot;
        const char* text;
    } cases[] = {
        {1, "z1_Target_use_cork", "I don’t want a mess so I’d better find a cork to exchange it for valve."},
        {2, "z2_Target_chiken",
         "What a fat and hot chicken, do not want to get my hands dirty on it – I’d better put something to wrap it."},
        {3, "z3_Target_use_nippers", "There is something in this sculpture… how could I cut a metal flower?!"},
    };
    EnterAfterConductor();
    for (const auto& c : cases) {
        OpenZoom(c.zoom);
        ASSERT_TRUE(Click(c.spot));
        // The literals here are UTF-8 while the table holds the code page, so the text is
        // converted before the lookup. A raw lookup would compare different bytes and miss the
        // entry.
        const std::string stored = LocSourceText(c.text);
        EXPECT_TRUE(LocFindEntry(stored, "screen_03_msg").has_value()) << c.text;
        // The workbook reader turns the ellipsis into full stops; the quotes stay curly.
        EXPECT_EQ(Line(), LocGetString("Screen_03.cpp", c.text)) << c.spot;
        // In UTF-8 the curly apostrophe, the dash and the ellipsis are three bytes each and start
        // with E2, for example E2 80 99 for the apostrophe. One such byte in the line would mean
        // that the text was shown unconverted.
        EXPECT_EQ(Line().find('\xE2'), std::string::npos) << "no UTF-8 reaches the message window";
        // Closes the zoom directly so that the next case opens its own from the plain car.
        Car().ShowZoom(c.zoom, false, false);
    }
}

// The nippers cut the flower, leave the bar and their spot, and only then the wire sounds;
// the tweezers become pickable after it.
TEST_F(DiningCar, TheNippersSoundOnceTheirSpotIsGone)
{
    EnterAfterConductor();
    OpenZoom(3);
    auto pickable = [&](const std::string& name) {
        const auto& p = Car().Pickables();
        return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == name; });
    };
    // Filled at the moment the named sound is played. The watch evaluates its conditions then,
    // which is how the order inside a single click becomes visible; after the click all the
    // changes would look simultaneous.
    UseAtSound seen;
    WatchUse(
        "SE_x3_wire_cut", seen, [&] { return Car().m_bNippersUsed; }, "screen\\screen_03\\zoom_3\\z3_use_nippers.xml",
        "inventory_nippers", [&] { return Registered("z3_Target_use_nippers"); }, [&] { return pickable("z3_tweezers"); });
    Use("inventory_nippers", "z3_Target_use_nippers");
    // Ends the watch before the results are read. Its conditions refer to locals of this test by
    // reference and must not be called once the test has returned.
    logWatch = nullptr;
    seen.ExpectUsedUp();
    EXPECT_FALSE(seen.more) << "the tweezers come after the sound";
    EXPECT_TRUE(pickable("z3_tweezers"));
}

TEST_F(DiningCar, ABugPositionOutsideItsTwoSpotsLoadsAtSpotA)
{
    // The values lie just below, just above and well below the valid pair of 1 and 2. Each must
    // lead to spot A with its click gate open, since a bug at an unknown spot could not be caught.
    for (const char* saved : {"0", "3", "-1"}) {
        EnterAfterConductor();
        SwitchTo(STATE_SCREEN_02);
        // The record is changed while the car is left, so that the following entry reads the
        // altered value.
        SavedRecord("Screen_03State", "Screen_03State")->SetAttribute("m_iBugPos", saved);
        SwitchTo(STATE_SCREEN_03);
        EXPECT_EQ(Car().m_iBugPos, 1) << saved;
        EXPECT_EQ(Prop("z3_Target_bug_A", "IgnoreMouseClicks"), "0") << saved;
    }
}

TEST_F(DiningCar, TheConductorsLineChangesAtTheWirePuzzlesSeventhState)
{
    // States 6 and 7 stand on either side of the change; 0 and 8 show that each line also holds
    // further away from it.
    const struct {
        int wireState;
        const char* line;
    } cases[] = {
        {0, "That conductor wasn't much help. Perhaps I should find a way to fire-chamber myself. I think it should "
            "be right under the coal car."},
        {6, "That conductor wasn't much help. Perhaps I should find a way to fire-chamber myself. I think it should "
            "be right under the coal car."},
        {7, "I am a conductor not jack-of-all-trades! Train won't fix by itself - if you want to come to the station "
            "in time - go to the engine room and help fix it."},
        {8, "I am a conductor not jack-of-all-trades! Train won't fix by itself - if you want to come to the station "
            "in time - go to the engine room and help fix it."},
    };
    EnterAfterConductor();
    for (const auto& c : cases) {
        // The puzzle's state is written straight into the other scene without entering it. The
        // line is chosen at each click, so one stay in the car serves all four cases.
        app->GetScene(STATE_SCREEN_04P2)->m_iCurState = c.wireState;
        ASSERT_TRUE(Click("Target_Conductor"));
        EXPECT_EQ(Line(), c.line) << c.wireState;
    }
}

TEST_F(DiningCar, TheConductorIsGoneOnceTheTrainHasLeft)
{
    for (bool departed : {false, true}) {
        // Each pass starts a new game, and the flag is set before the switch because the entry
        // decides whether the conductor stands there.
        Start();
        Car().m_bTrailer1Played = true;
        Scene<TScreen_13>(STATE_SCREEN_13).m_bTrainGoPlayed = departed;
        SwitchTo(STATE_SCREEN_03);
        EXPECT_EQ(Visible("Conductor_idle"), !departed);
        EXPECT_EQ(Visible("Target_Conductor"), !departed);
    }
}

TEST_F(DiningCar, SparklesShowOnlyAtDifficultyOneAfterTheFirstCutScene)
{
    for (int difficulty : {1, 2, 3}) {
        EnterAfterConductor(difficulty);
        // Only the first four close-ups are compared with the difficulty. The fifth belongs to the
        // music box, which waits for the boy, and so has no sparkle at any of the three
        // difficulties.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(Visible("Particle_zoom_" + std::to_string(k)), difficulty == 1) << difficulty << " " << k;
        EXPECT_FALSE(Visible("Particle_zoom_5")) << "before the boy";
        EXPECT_FALSE(Visible("Particle_Conductor"));
    }
}

TEST_F(DiningCar, TheSteamRoomsCutSceneBringsTheConductorsEntranceOnce)
{
    Start();
    Car().m_bTrailer1Played = true;
    Scene<TScreen_05>(STATE_SCREEN_05).m_bTrailer1Shown = true;
    SwitchTo(STATE_SCREEN_03);
    // The flag is raised when the entrance starts, not when it ends, so leaving the car halfway
    // does not bring it a second time.
    EXPECT_TRUE(Car().m_bConductorShowPlayed);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_03\\conductor_show.xml"));
    // Lets the animation run out first. Otherwise the last check could find the first showing
    // still playing and take it for a repeat.
    Seconds(1.5);
    SwitchTo(STATE_SCREEN_02);
    SwitchTo(STATE_SCREEN_03);
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_03\\conductor_show.xml"));
}

TEST_F(DiningCar, HintsFollowTheOpenZoomThenTheCloseUpsInStoryOrder)
{
    EnterAfterConductor();
    // No zoom open: the scoop waits in zoom 1.
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "Target_zoom_1");
    // Progress is set through the flags, without playing it, so each step changes just the
    // condition that the next hint depends on.
    Car().m_bScoopTaken = true;
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "Target_zoom_2") << "the napkin is not used yet";
    Car().m_bSalfetkUsed = Car().m_bTastyChikenTaken = true;
    // The answer and the flight are separate results: here the answer is false and nothing flew,
    // while inside a finished zoom it is false and yet the hint points somewhere.
    EXPECT_FALSE(Hint()) << "nothing to do: zoom 3 and 4 need items the player lacks";
    EXPECT_TRUE(hints.first.empty());
    // Having the towel is what makes zoom 4 worth a hint; the flags alone did not.
    GiveItem("inventory_towel", "Towel");
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "Target_zoom_4");

    // Inside zoom 4 the towel's spot, then the latch, then the close control.
    OpenZoom(4);
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "z4_Target_use_towel");
    Car().m_bTowelUsed = true;
    EXPECT_TRUE(Hint());
    EXPECT_EQ(hints.first, "z4_Target_click_shpingalet");
    Car().m_bShpingaletClicked = true;
    // The work in the zoom is done, so the hint flies to a point, the close control at (112, 273),
    // and still answers false.
    EXPECT_FALSE(Hint());
    EXPECT_EQ(hints.x, 112);
    EXPECT_EQ(hints.y, 273);

    // Every close-up done and the latch open: the exit only while work waits beyond it.
    Car().ShowZoom(4, false, false);
    // The towel was marked as used by flag only, so the item itself is still in the inventory and
    // has to be removed to match.
    app->Inventory().RemoveItem("inventory_towel");
    Car().m_bCorkUsed = Car().m_bValveTaken = Car().m_bTastyChickenUsed = true;
    Car().m_bGlassUsed = Car().m_bMechanicalBugTaken = Car().m_bNippersUsed = Car().m_bTweezersTaken = true;
    EXPECT_FALSE(Hint());
    EXPECT_TRUE(hints.first.empty()) << "nothing beyond the door either";
}

TEST_F(DiningCar, HintsInsideTheShelfAndTheMusicBoxFollowTheirChains)
{
    // Each case: the flags set, the item held, the zoom, then the answer and where it points
    // ("close" for the zoom's close control, "" for no flight).
    const struct {
        // The flags are pointers to members, so a row can list any set of progress flags and the
        // loop sets them on the scene with one expression.
        int zoom;
        std::vector<bool TScreen_03::*> flags;
        int bugPos;
        const char* item;
        bool answer;
        const char* target;
    } cases[] = {
        {3, {}, 1, "inventory_glass", true, "z3_Target_bug_A"},
        {3, {}, 2, "inventory_glass", true, "z3_Target_bug_B"},
        {3, {&TScreen_03::m_bGlassUsed, &TScreen_03::m_bMechanicalBugTaken}, 1, "inventory_nippers", true,
         "z3_Target_use_nippers"},
        {3, {&TScreen_03::m_bGlassUsed, &TScreen_03::m_bMechanicalBugTaken}, 1, "", false, "close"},
        {5, {&TScreen_03::m_bHandleTaken}, 1, "inventory_winding_handle", true, "z5_Target_use_handle"},
        {5, {&TScreen_03::m_bHandleTaken, &TScreen_03::m_bWindingHandleUsed}, 1, "", true, "z5_handle_ani"},
        {5, {&TScreen_03::m_bHandleTaken, &TScreen_03::m_bWindingHandleUsed, &TScreen_03::m_bHandleClicked1}, 1,
         "inventory_ballerina", true, "z5_Target_use_ballerina"},
        {5,
         {&TScreen_03::m_bHandleTaken, &TScreen_03::m_bWindingHandleUsed, &TScreen_03::m_bHandleClicked1,
          &TScreen_03::m_bBallerinaUsed},
         1, "inventory_point-tool", true, "z5_Target_use_manicure_knife"},
        {5,
         {&TScreen_03::m_bHandleTaken, &TScreen_03::m_bWindingHandleUsed, &TScreen_03::m_bHandleClicked1,
          &TScreen_03::m_bBallerinaUsed, &TScreen_03::m_bPointToolUsed},
         1, "", true, ""},
    };
    for (const auto& c : cases) {
        // Every row gets a new game, or the flags of the previous row would carry over and
        // lengthen its chain.
        EnterAfterConductor();
        Car().m_bTrailer2Played = true;
        for (bool TScreen_03::*flag : c.flags)
            Car().*flag = true;
        Car().m_iBugPos = c.bugPos;
        if (*c.item)
            GiveItem(c.item, c.item);
        // The zoom is opened without a click, after the flags, the bug's position and the item are
        // in place, so it opens on the state that the row describes.
        Car().ShowZoom(c.zoom, true, false);
        // The list is walked while its objects are being hidden, so this relies on
        // HidePickableObject leaving the entries themselves in the list.
        for (auto& p : Car().Pickables())
            Car().HidePickableObject(p.widgetName); // nothing for the pickable hint
        const std::string what = std::to_string(c.zoom) + " " + c.item + " " + c.target;
        EXPECT_EQ(Hint(), c.answer) << what;
        // A flight has either a point or a widget, and the other must stay empty. The last row has
        // neither: the toothpick is due but hidden, so the answer is true with no flight.
        if (std::string(c.target) == "close") {
            EXPECT_EQ(hints.x, 112) << what;
            EXPECT_TRUE(hints.first.empty()) << what;
        } else {
            EXPECT_EQ(hints.first, c.target) << what;
            EXPECT_LT(hints.x, 0) << what;
        }
    }
}

TEST_F(DiningCar, HintsInsideZoomsAnswerWithoutAFlightWhileAnObjectIsDue)
{
    EnterAfterConductor();
    OpenZoom(1);
    Car().HidePickableObject("z1_scoop"); // nothing for the pickable hint to find
    // The two zooms differ with an object due and hidden: zoom 1 answers false and zoom 5 answers
    // true, both without a flight. Callers see only the answer, so this difference has to be kept.
    EXPECT_FALSE(Hint()) << "scoop not taken";
    EXPECT_TRUE(hints.first.empty());
    EXPECT_LT(hints.x, 0);
    Car().ShowZoom(1, false, false);
    Car().m_bTrailer2Played = true;
    Car().ShowZoom(5, true, false);
    Car().HidePickableObject("z5_handle");
    EXPECT_TRUE(Hint()) << "handle not taken: a hint counted though none flies";
    EXPECT_TRUE(hints.first.empty());
}

TEST_F(DiningCar, DueCutScenesAndTheCoalWagonCountAsPendingWork)
{
    Start();
    TScreen_03& car = Car();
    // The list carries the screens already asked through the search and is also its result. The
    // car adds its own key, 103, before answering.
    std::vector<int> keys;
    EXPECT_TRUE(car.HasPendingActions(keys)) << "the conductor's cut-scene is due";
    EXPECT_EQ(keys, std::vector<int>{103});
    keys.clear();
    // The assignment yields the same vector, now holding 103. A car that finds itself in the list
    // answers false even though its cut-scene is due, which stops the search from going round in
    // circles between neighbouring screens.
    EXPECT_FALSE(car.HasPendingActions(keys = {103})) << "visited once";

    // Every close-up done: only a due cut-scene keeps the car pending.
    car.m_bTrailer1Played = car.m_bScoopTaken = car.m_bValveTaken = car.m_bCorkUsed = true;
    car.m_bTastyChickenUsed = car.m_bSalfetkUsed = car.m_bTastyChikenTaken = true;
    car.m_bTowelUsed = car.m_bShpingaletClicked = true;
    keys.clear();
    // The answer itself depends on the other screens and is not checked. What counts is that the
    // search went on through the exit and left 102 in the list.
    const bool beyond = car.HasPendingActions(keys);
    EXPECT_NE(std::find(keys.begin(), keys.end(), 102), keys.end()) << "the corridor is asked";
    Scene<TScreen_06>(STATE_SCREEN_06).m_b4CatchBlackWidowPlayed = true;
    keys.clear();
    EXPECT_TRUE(car.HasPendingActions(keys));
    // The list holds the car alone, which shows that it returned before asking any neighbour. In
    // the search before, without a due cut-scene, the corridor was in the list.
    EXPECT_EQ(keys, std::vector<int>{103}) << "the due cut-scene answers before any exit";
    (void)beyond;

    car.m_bTrailer2Played = true;
    // The third cut-scene has been started but not played to its end, and that alone keeps the car
    // pending.
    car.m_bTrailer3Playing = true;
    keys.clear();
    EXPECT_TRUE(car.HasPendingActions(keys));

    keys.clear();
    car.CollectScreens(keys);
    // The car enters itself before its neighbours, so its key comes first; 104 follows because the
    // latch flag was set above.
    EXPECT_EQ(keys.front(), 103);
    EXPECT_NE(std::find(keys.begin(), keys.end(), 104), keys.end()) << "the latch opens the way on";
}

} // namespace
} // namespace gvtest
