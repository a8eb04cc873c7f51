// The upper floor: the twirl panel and its skip time, the fireplace's amber sphere, the
// noose, the boy's cut-scenes with the food, the candlestick and the bucket, a cut-scene
// interrupted by a save, and the tongs and scissors shared with other scenes.
#include "game/ui/Trailer.h"
#include "scenes/lodge/Screen_15.h"
#include "scenes/lodge/Screen_17.h"
#include "scenes/lodge/Screen_18.h"
#include "scenes/lodge/Screen_19.h"
#include "studio/hxCallbacks.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the upper floor by clicks and checks what each step leaves in the scene, the inventory and
// the save. Enter comes first, then OpenZoom for the fireplace, the panel or the tap, and a zoom
// is closed before another is opened. RevealPanel and Press work the sixteen buttons, while
// Trailer and SkipTrailer handle the three cut-scenes, numbered from 1. The tongs and scissors
// tests also set members of the other scenes that share these items.
class UpperFloor : public SceneTest {
protected:
    TScreen_19& S() { return Scene<TScreen_19>(STATE_SCREEN_19); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_19);
        Seconds(1);
    }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    void OpenZoom(int k)
    {
        ASSERT_TRUE(Click("Target_zoom_" + std::to_string(k)));
        Seconds(0.6);
    }
    void CloseZoom()
    {
        ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
        Seconds(0.6);
    }
    // Zoom 2 open and the second sight used on the panel: the buttons take clicks.
    void RevealPanel()
    {
        OpenZoom(2);
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("z2_Target_use_SS"));
        EXPECT_EQ(app->HintWindow().Text(), "Only some buttons were glowing... What if I push them?");
        Seconds(1);
        ASSERT_TRUE(HasTarget("z2_BUTTON_1"));
        ASSERT_TRUE(app->HintManager().IsSkipMode());
    }
    // A button pressed by its visible picture.
    void Press(int n)
    {
        const std::string name = "z2_BUTTON_" + std::to_string(n);
        ASSERT_TRUE(Click(S().m_bPressed[n - 1] ? name + "_pushed" : name));
    }
    TTrailer& Trailer(int k) { return *S().Trailers()[size_t(k - 1)]; }
    // Runs a cut-scene to its end through its skip control.
    void SkipTrailer(int k)
    {
        ASSERT_TRUE(Trailer(k).IsRunning());
        ASSERT_TRUE(Click("TRAILER_19_" + std::to_string(k) + "_skip"));
        // The end of a cut-scene does its work in the time after the skip, so callers can check
        // its results straight away.
        Seconds(2);
        ASSERT_FALSE(Trailer(k).IsRunning());
    }
};

// Pressing all sixteen and releasing 16, 4, 15, 6, 11 and 8 leaves ten: 1, 2, 3, 5, 7, 9, 10, 12,
// 13 and 14. Button 16 goes down first and 8 comes up last, so the pattern cannot appear by chance
// on the way.
TEST_F(UpperFloor, ThePanelOpensOnExactlyTheGlowingButtonsInAnyOrder)
{
    Enter();
    RevealPanel();
    for (int n = 16; n >= 1; --n)
        Press(n);
    EXPECT_FALSE(S().IsTwirlPatternSet()); // all sixteen do not open it
    EXPECT_EQ(Prop("z2_BUTTON_4_pushed", "Color"), "0xffffffff");
    EXPECT_EQ(Prop("z2_BUTTON_4", "IgnoreMouseClicks"), "1");
    for (int n : {16, 4, 15, 6, 11})
        Press(n);
    // Button 8 is still down: the right ten with one extra do not open the panel.
    EXPECT_FALSE(HasTarget("z2_Target_use_lodge_medallion"));
    Press(8); // the last of the wrong ones released: the pattern stands
    EXPECT_TRUE(S().IsTwirlPatternSet());
    EXPECT_TRUE(HasTarget("z2_Target_use_lodge_medallion"));
    // Once the panel is open its buttons are no longer targets, so the pattern cannot be spoilt.
    EXPECT_FALSE(HasTarget("z2_BUTTON_1"));
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    EXPECT_TRUE(app->HasJournalTask("task_loc_19_z2_SS_buttons"));
    EXPECT_EQ(Prop("panel_up", "Visible"), "1");
    EXPECT_EQ(MissingData(), "");
}

TEST_F(UpperFloor, ClosingZoomTwoKeepsTheChargeWholeInTheSave)
{
    Enter();
    RevealPanel();
    Press(1);
    Seconds(3);
    CloseZoom();
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_GT(S().m_fSkipPassedTime, 3.0f);
    // Set by hand while the zoom is closed and no charge runs, so the save writes this value: 12.9
    // becomes 12.
    S().m_fSkipPassedTime = 12.9f;
    S().SaveState();
    EXPECT_EQ(Saved("Screen_19State", "Screen_19State", "m_fSkipPassedTime"), "12");
    EXPECT_EQ(Saved("Screen_19State", "Screen_19State", "m_bPressed0"), "1");
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_19);
    OpenZoom(2);
    ASSERT_TRUE(app->HintManager().IsSkipMode());
    // The 12 saved seconds plus the 0.6 s of the zoom's opening; with the fraction kept it would
    // be 13.5.
    EXPECT_NEAR(app->HintManager().GetSkipElapsed(), 12.6f, 0.3f);
    EXPECT_TRUE(S().m_bPressed[0]);
    hxRegisterCallback::Run("s_19Z2_skip", nullptr);
    // Only button 1 was pressed, so the skip itself sets the whole pattern.
    EXPECT_TRUE(S().IsTwirlPatternSet());
    EXPECT_TRUE(HasTarget("z2_Target_use_lodge_medallion"));
}

TEST_F(UpperFloor, TheFoodLeavesAsTheSecondCutSceneStartsAndTheCandlestickComesAtItsEnd)
{
    Enter();
    Carry("inventory_tasty_food", "Tasty Food");
    ASSERT_TRUE(Click("Target_Boy")); // the greeting starts whatever is carried
    EXPECT_TRUE(S().m_bTrailer1Playing);
    // The greeting does not use up the food, which has to be carried to the boy again afterwards.
    EXPECT_TRUE(app->Inventory().HasItem("inventory_tasty_food"));
    SkipTrailer(1);
    EXPECT_TRUE(S().m_bTrailer1Played);
    EXPECT_FALSE(app->Inventory().IsHudHidden());
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_EQ(app->HintWindow().Text(), "This poor boy is so hard working and hungry. I'd better bring him some food.");
    Carry("inventory_tasty_food", "Tasty Food");
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_TRUE(Trailer(2).IsRunning());
    // The food goes at the start and the candlestick comes at the end, so in between the player
    // holds neither. A cut-scene that is broken off must therefore be played again, or the
    // candlestick would be lost.
    EXPECT_FALSE(app->Inventory().HasItem("inventory_tasty_food"));
    EXPECT_FALSE(app->Inventory().HasItem("inventory_monk_candlestick"));
    SkipTrailer(2);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_monk_candlestick"));
    EXPECT_TRUE(app->FoundWindow().IsOpen());
    EXPECT_EQ(Prop("Target_use_SS", "Visible"), "1");
    EXPECT_EQ(Prop("Target_Boy", "Visible"), "0");
    EXPECT_TRUE(S().IsSecondSightAvailable());
    // The window announcing the candlestick is open and is closed before play goes on.
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(1);

    // The bucket is offered only once the third cut-scene has ended.
    Carry(TChapterScene::kLensWidget);
    ASSERT_TRUE(Click("Target_use_SS"));
    EXPECT_TRUE(S().m_bSSUsed);
    Seconds(1);
    ASSERT_TRUE(Trailer(3).IsRunning());
    EXPECT_EQ(Prop("bucket", "Visible"), "0");
    HintRecorder hints;
    S().SetHintManager(&hints);
    // During a cut-scene the hint returns true but names no target, so nothing is pointed at while
    // the scene cannot be played.
    EXPECT_TRUE(S().MakeHint());
    EXPECT_TRUE(hints.None());
    // The recorder is local to this test, so the real manager is put back before the scene goes
    // on.
    S().SetHintManager(&app->HintManager());
    SkipTrailer(3);
    EXPECT_EQ(Prop("bucket", "Visible"), "1");
    ASSERT_TRUE(Click("bucket"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bBucketTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_bucket"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(UpperFloor, ASaveDuringACutSceneRestartsItOnTheNextEntryAndItsEndRunsOnce)
{
    Enter();
    // The greeting is marked as both started and finished, so the boy takes the food on the first
    // click.
    S().m_bTrailer1Playing = S().m_bTrailer1Played = true;
    Carry("inventory_tasty_food", "Tasty Food");
    ASSERT_TRUE(Click("Target_Boy"));
    ASSERT_TRUE(Trailer(2).IsRunning());
    ASSERT_TRUE(Reload());
    // The played mark is set at the end, not at the start, and this is what makes the entry after
    // the load start the scene again.
    EXPECT_FALSE(S().m_bTrailer2Played);
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_19);
    ASSERT_TRUE(Trailer(2).IsRunning());
    EXPECT_EQ(Trailer(2).PhraseIndex(), 1); // on its first phrase
    EXPECT_FALSE(Trailer(1).IsRunning());
    EXPECT_FALSE(Trailer(3).IsRunning());
    SkipTrailer(2);
    EXPECT_TRUE(S().m_bTrailer2Played);
    ASSERT_TRUE(Click("sof_ok"));
    Seconds(1);
    // The food was already gone when the save was made, yet the replayed ending still gives the
    // candlestick.
    EXPECT_TRUE(app->Inventory().HasItem("inventory_monk_candlestick"));
    // Entering again starts nothing: the cut-scene ran to its end once.
    SwitchTo(STATE_SCREEN_18);
    Seconds(1);
    SwitchTo(STATE_SCREEN_19);
    Seconds(1);
    for (int k = 1; k <= 3; ++k)
        EXPECT_FALSE(Trailer(k).IsRunning()) << k;
}

// The sphere and the jar share z1_Target_USE. While the sphere is in the flames this target is
// gone and z1_Target_HOT2 stands in its place; lifting the sphere with the tongs brings it back,
// so the jar can still be put in later.
TEST_F(UpperFloor, TheAmberSphereBeforeTheJarTakesTheFlamesUntilItIsLifted)
{
    Enter();
    OpenZoom(1);
    Carry("inventory_amber_sphere", "Amber Sphere");
    ASSERT_TRUE(Click("z1_Target_USE"));
    EXPECT_TRUE(S().m_bAmberSphereUsed);
    EXPECT_FALSE(HasTarget("z1_Target_USE"));
    EXPECT_TRUE(HasTarget("z1_Target_HOT2"));
    Seconds(1);
    ASSERT_TRUE(Click("z1_Target_HOT2"));
    EXPECT_EQ(app->HintWindow().Text(), "Ouch! Too hot. Could not take it with my bare hands.");
    Carry("inventory_tongs", "Tongs");
    ASSERT_TRUE(Click("z1_Target_HOT2"));
    EXPECT_TRUE(S().m_bTongs2Used);
    EXPECT_TRUE(HasTarget("z1_Target_USE"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_tongs")); // two uses are still to come
    EXPECT_EQ(Carried(), "");
    Seconds(1);
    ASSERT_TRUE(Click("z1_salamander_statuette"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bSalamanderStatuetteTaken);
    EXPECT_TRUE(S().m_bZoom1); // the molten wax is still to come
}

// The other order: the jar, the wax and the tongs first, then the sphere. Zoom 1 closes only when
// the tongs, the molten wax and the statuette have all been taken, whichever is last.
TEST_F(UpperFloor, TheMoltenWaxComesWithoutAClickAndTheLastTakingClosesTheFireplace)
{
    Enter();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_tongs"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bTongsTaken);
    // Given before the jar is used, so both items that z1_Target_USE accepts are in hand at that
    // moment.
    GiveItem("inventory_amber_sphere", "Amber Sphere");
    Carry("inventory_jar", "Jar");
    ASSERT_TRUE(Click("z1_Target_USE"));
    EXPECT_TRUE(HasTarget("z1_Target_use_wax"));
    Carry("inventory_wax", "Wax");
    ASSERT_TRUE(Click("z1_Target_USE")); // the jar takes the wax, not the flames
    EXPECT_FALSE(S().m_bWaxUsed);
    Frames(5); // the drop check puts it back
    Carry("inventory_wax", "Wax");
    ASSERT_TRUE(Click("z1_Target_use_wax"));
    EXPECT_TRUE(S().m_bWaxUsed);
    EXPECT_TRUE(HasTarget("z1_Target_HOT"));
    Carry("inventory_tongs", "Tongs");
    ASSERT_TRUE(Click("z1_Target_HOT"));
    EXPECT_TRUE(S().m_bTongsUsed);
    Seconds(2.5);
    EXPECT_TRUE(S().m_bMoltenWaxTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_molten_wax"));
    // The statuette is still to be taken, so the fireplace stays open.
    EXPECT_TRUE(S().m_bZoom1);
    Carry("inventory_amber_sphere", "Amber Sphere");
    ASSERT_TRUE(Click("z1_Target_USE"));
    Carry("inventory_tongs", "Tongs");
    Frames(2);
    ASSERT_TRUE(Click("z1_Target_HOT2"));
    Seconds(1);
    ASSERT_TRUE(Click("z1_salamander_statuette"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(UpperFloor, TheWaterPoursOnlyWithTheValveAndTheBucketInPlaceInEitherOrder)
{
    for (bool valveFirst : {true, false}) {
        SCOPED_TRACE(valveFirst);
        Enter();
        S().m_bSideRoomKeyClicked = true; // the door is open: the tap takes clicks
        OpenZoom(3);
        ASSERT_TRUE(Click("z3_Target_use_tap_valve"));
        EXPECT_EQ(app->HintWindow().Text(), "How could I pour water if there is no valve and bucket?");
        const char* items[2][2] = {{"inventory_tap_valve", "Tap Valve"}, {"inventory_bucket", "Bucket"}};
        for (int i = 0; i < 2; ++i) {
            // The index is turned round for the second pass: i = 0 picks the valve when valveFirst
            // is true and the bucket when it is false.
            const auto& item = items[valveFirst ? i : 1 - i];
            // Checked before each item goes in, so it covers both the empty tap and the tap with
            // just one of the two in place.
            EXPECT_EQ(Prop("z3_Target_click_water", "IgnoreMouseClicks"), "1");
            Carry(item[0], item[1]);
            ASSERT_TRUE(Click("z3_Target_use_tap_valve"));
            Seconds(0.8);
        }
        EXPECT_TRUE(S().m_bTapValveUsed && S().m_bBucketUsed);
        EXPECT_FALSE(HasTarget("z3_Target_use_tap_valve"));
        EXPECT_EQ(Prop("z3_Target_click_water", "IgnoreMouseClicks"), "0");
        ASSERT_TRUE(Click("z3_Target_click_water"));
        Seconds(1);
        ASSERT_TRUE(Click("z3_water_bucket"));
        Seconds(3);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_water_bucket"));
        // The filled bucket is the last thing to take here, so the zoom closes and its target
        // goes.
        EXPECT_FALSE(S().m_bZoom3);
        EXPECT_FALSE(HasTarget("Target_zoom_3"));
    }
}

// Using the noose empties the cursor but keeps the item, unlike the food, which is used up. A
// click on the hanging noose then brings the key within reach.
TEST_F(UpperFloor, TheNooseGoesBackToTheInventoryAfterTheVentlight)
{
    Enter();
    OpenZoom(3);
    Carry("inventory_noose", "Noose");
    ASSERT_TRUE(Click("z3_Target_use_noose"));
    EXPECT_TRUE(S().m_bNooseUsed);
    EXPECT_EQ(Carried(), "");
    EXPECT_TRUE(app->Inventory().HasItem("inventory_noose"));
    Seconds(1);
    EXPECT_EQ(Prop("z3_Target_click_noose", "IgnoreMouseClicks"), "0");
    ASSERT_TRUE(Click("z3_Target_click_noose"));
    Seconds(1);
    ASSERT_TRUE(Click("z3_side_room_key"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_side_room_key"));
}

// Each tool has three uses spread over the scenes: the tongs one in the hall and two here, the
// scissors one each in Screen_15, Screen_17 and here. The tool leaves only when the other two are
// done. The tongsLeave column serves for the scissors as well.
TEST_F(UpperFloor, TheTongsAndTheScissorsLeaveWithTheirLastUse)
{
    const struct {
        bool others;
        bool tongsLeave;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.others);
        NewGame(1);
        Scene<TScreen_18>(STATE_SCREEN_18).m_bTongsUsed = c.others;
        // Set in both rounds, so for the tongs only the hall's use decides whether this one is the
        // last.
        S().m_bTongsUsed = true;
        Scene<TScreen_15>(STATE_SCREEN_15).m_bScissorsUsed = c.others;
        Scene<TScreen_17>(STATE_SCREEN_17).m_bScissorsUsed = c.others;
        S().m_bAmberSphereUsed = true;
        S().m_bLodgeAmuletUsed = true;
        SwitchTo(STATE_SCREEN_19);
        Seconds(1);
        // Both targets are added by hand, since the steps that would normally bring them up are
        // replaced by the members set above.
        S().AddTargetObject("z1_Target_HOT2", TChapterScene::kCursorUse);
        S().AddTargetObject("z2_Target_use_scissors", TChapterScene::kCursorUse);
        OpenZoom(1);
        Carry("inventory_tongs", "Tongs");
        ASSERT_TRUE(Click("z1_Target_HOT2"));
        EXPECT_TRUE(S().m_bTongs2Used);
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_tongs"), !c.tongsLeave);
        CloseZoom();
        OpenZoom(2);
        Carry("inventory_scissors", "Scissors");
        ASSERT_TRUE(Click("z2_Target_use_scissors"));
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_scissors"), !c.tongsLeave);
    }
}

} // namespace
} // namespace gvtest
