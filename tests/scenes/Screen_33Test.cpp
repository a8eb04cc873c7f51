// The snowy castle wall: the bonfire built board by board with the helmet under two of them,
// the burning torch serving the bonfire and the passage, the snowdrift's V sign, the frozen
// weapons' zoom closing after its three items, a zoom asked for while the bonfire's closes, the
// lens and the canvas, the follow-up of the solved relief once, and the passage into the well
// (also across a save during it).
#include "game/GameAnim.h"
#include "game/ui/ZoomScreenFrame.h"
#include "scenes/castle/Screen_33.h"
#include "scenes/castle/Screen_33P1.h"
#include "tests/scenes/CastleTest.h"

namespace gvtest {
namespace {

class CastleWall : public CastleTest {
protected:
    TScreen_33& S() { return Scene<TScreen_33>(STATE_SCREEN_33); }
    void Enter(int difficulty = 1) { EnterScene(STATE_SCREEN_33, difficulty); }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_33\\" + shortFile); }
    void SolveRelief() { Scene<TScreen_33P1>(STATE_SCREEN_33P1).m_iCurState = 2; }
    // A new game with the relief solved, entered at the wall.
    void EnterAfterRelief()
    {
        NewGame();
        SolveRelief();
        SwitchTo(STATE_SCREEN_33);
        Seconds(1);
    }
    // The bow cuts the rope; zoom 1 opens with its boards taken away.
    void ClearBoards()
    {
        Use("inventory_bow", "Target_use_bow", "Bow");
        Seconds(1.2);
        OpenZoom(1);
        for (const char* board : {"z1_board1", "z1_board5", "z1_board6"})
            ASSERT_TRUE(Click(board));
        Seconds(1.2);
    }
};

TEST_F(CastleWall, BoardsTwoAndFiveUncoverTheHelmetWhichHidesWithTheZoom)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_bow"));
    EXPECT_EQ(Line(), "It was used to raise the envoys in old times. It will fall if the rope is cut. I wonder what "
                      "glitters there?");
    ClearBoards();
    EXPECT_TRUE(S().m_bBoard14Clicked && S().m_bBoard25Clicked && S().m_bBoard36Clicked);
    EXPECT_FALSE(HasTarget("z1_Target_use_boards"));
    EXPECT_EQ(TargetKind("z1_Target_use_oil_bottle"), 2);
    EXPECT_TRUE(Visible("z1_helmet"));
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    EXPECT_FALSE(S().m_bZoom1);
    auto& p = S().Pickables();
    auto helmet = std::find_if(p.begin(), p.end(), [](const auto& o) { return o.widgetName == "z1_helmet"; });
    ASSERT_NE(helmet, p.end());
    EXPECT_TRUE(helmet->bHidden);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CastleWall, TheBurningTorchReturnsAfterTheBonfireAndLeavesAfterThePassage)
{
    EnterAfterRelief();
    ClearBoards();
    Use("inventory_oil_bottle", "z1_Target_use_oil_bottle", "Oil Bottle");
    Seconds(1.2);
    Use("inventory_burning_torchlight", "z1_Target_use_torchlight", "Burning Torchlight");
    EXPECT_TRUE(S().m_bZ1TorchlightUsed);
    EXPECT_EQ(Carried(), "");
    Seconds(1.2);
    EXPECT_TRUE(Has("inventory_burning_torchlight"));
    EXPECT_TRUE(Playing("zoom_1\\z1_loop_fire.xml"));
    Use("inventory_helmet_with_snow", "z1_Target_use_helmet_with_snow", "Helmet with Snow");
    ASSERT_TRUE(Click("global_zoom_frame_close_field2")); // refused while the water boils
    Seconds(0.6);
    EXPECT_TRUE(S().m_bZoom1);
    Seconds(1.5);
    EXPECT_TRUE(Has("inventory_boiling_water"));
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    Seconds(1.5);
    EXPECT_FALSE(S().m_bZoom1);

    OpenZoom(3);
    Use("inventory_burning_torchlight", "z3_Target_use_torchlight");
    EXPECT_FALSE(Has("inventory_burning_torchlight"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_34);
}

// The boiling water closes the bonfire's zoom through the frame's particle tail, whose end
// runs the frame's close callback. A click on another zoom's opener meanwhile reaches the
// close field around the frame, whose controls the tail holds: nothing opens over the tail
// (opened at once, a zoom took the callback over, and the bonfire's zoom stayed open in the
// save and opened again on the next entry, over the zoom the player had open).
TEST_F(CastleWall, AZoomAskedForDuringTheBonfiresTailWaitsAndTheSaveHoldsOnlyTheOneOpen)
{
    EnterAfterRelief();
    ClearBoards();
    Use("inventory_oil_bottle", "z1_Target_use_oil_bottle", "Oil Bottle");
    Seconds(1.2);
    Use("inventory_burning_torchlight", "z1_Target_use_torchlight", "Burning Torchlight");
    Seconds(1.2);
    Use("inventory_helmet_with_snow", "z1_Target_use_helmet_with_snow", "Helmet with Snow");
    for (int i = 0; i < 300 && !app->ZoomFrame()->IsParticleTailPlaying(); ++i)
        Frames(1);
    ASSERT_TRUE(app->ZoomFrame()->IsParticleTailPlaying());
    ASSERT_TRUE(Has("inventory_boiling_water"));
    int ox = 0, oy = 0;
    ASSERT_TRUE(WidgetCentre(*app, "Target_zoom_3", ox, oy));
    ASSERT_EQ(app->widgetManager->GetWidgetAt(ox, oy, nullptr, nullptr),
              Widget("global_zoom_frame_close_field2")->GetFwWidget());
    ClickAtClient(ox, oy);
    Frames(2);
    EXPECT_FALSE(S().m_bZoom3);
    Seconds(2);
    EXPECT_FALSE(S().m_bZoom1);
    OpenZoom(3);
    ASSERT_TRUE(S().m_bZoom3);
    ASSERT_TRUE(Reload());
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(S().m_bZoom3);
    EXPECT_TRUE(Visible("z3_background"));
    EXPECT_FALSE(Visible("z1_background"));
}

// A restart of the program while the water boils: the entry brings the boiling back before
// it reopens the saved zoom, which the scene's "not while it boils" rule refused, so the
// bonfire's zoom stayed open in the scene's flags with no frame shown and no close callback;
// the water still came, but the frozen weapons' zoom opened next showed no ice to thaw.
TEST_F(CastleWall, ARestartWhileTheWaterBoilsKeepsTheBonfireShownAndTheIceReachable)
{
    EnterAfterRelief();
    ClearBoards();
    Use("inventory_oil_bottle", "z1_Target_use_oil_bottle", "Oil Bottle");
    Seconds(1.2);
    Use("inventory_burning_torchlight", "z1_Target_use_torchlight", "Burning Torchlight");
    Seconds(1.2);
    Use("inventory_helmet_with_snow", "z1_Target_use_helmet_with_snow", "Helmet with Snow");
    Seconds(0.3);
    ASSERT_TRUE(Playing("zoom_1\\z1_use_helmet_with_snow.xml"));
    ASSERT_TRUE(Restart());
    Seconds(0.2);
    ASSERT_EQ(app->State(), STATE_SCREEN_33);
    EXPECT_TRUE(S().m_bZoom1);
    EXPECT_TRUE(Visible("z1_background")) << "the bonfire stays in view while the water boils";
    Seconds(4);
    EXPECT_TRUE(Has("inventory_boiling_water"));
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_FALSE(Visible("z1_background"));
    OpenZoom(2);
    EXPECT_TRUE(S().m_bZoom2);
    Use("inventory_boiling_water", "z2_Target_use_boiling_water");
    EXPECT_TRUE(S().m_bBoilingWaterUsed);
}

TEST_F(CastleWall, ThePassageFirstKeepsTheTorchAndASaveDuringItStillEndsInTheWell)
{
    EnterAfterRelief();
    EXPECT_EQ(S().m_iCurState, 1);
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_Target_use_torchlight"));
    EXPECT_EQ(Line(), "How dark is here. I wonder how someone could go through this passage without illumination?");
    Use("inventory_burning_torchlight", "z3_Target_use_torchlight", "Burning Torchlight");
    EXPECT_TRUE(S().m_bZ3TorchlightUsed);
    EXPECT_TRUE(Has("inventory_burning_torchlight"));
    Frames(3);
    ASSERT_TRUE(Reload()); // "orlok.xml" is playing
    EXPECT_EQ(app->State(), STATE_SCREEN_33);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_34);
}

TEST_F(CastleWall, TheFollowUpOfTheSolvedReliefRunsOnce)
{
    Enter();
    EXPECT_EQ(S().m_iCurState, 0);
    SolveRelief();
    SwitchTo(STATE_SCREEN_32);
    SwitchTo(STATE_SCREEN_33);
    Seconds(1);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Playing("zoom_3\\z3_mg_win.xml"));
    EXPECT_EQ(TargetKind("z3_Target_use_torchlight"), 2);
    EXPECT_FALSE(Visible("3_mg_33_p1"));
    Seconds(1);
    SwitchTo(STATE_SCREEN_32);
    SwitchTo(STATE_SCREEN_33);
    Seconds(1);
    EXPECT_FALSE(Playing("zoom_3\\z3_mg_win.xml"));
    EXPECT_EQ(S().m_iCurState, 1);
}

TEST_F(CastleWall, TheSnowdriftsSecondClickGivesTheVSignWhichOpensTheClampForTheTorch)
{
    Enter();
    ASSERT_TRUE(Click("Target_click_stone"));
    ASSERT_TRUE(Click("Target_use_helmet"));
    EXPECT_EQ(Line(), "Something fallen under the snow? What would help me showel aside such a big snowdrift?");
    Use("inventory_helmet", "Target_use_helmet", "Helmet");
    EXPECT_EQ(TargetKind("Target_use_helmet"), 14);
    Seconds(1.2);
    EXPECT_TRUE(Has("inventory_helmet_with_snow"));
    ASSERT_TRUE(Click("Target_use_helmet"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bMetalVSignTaken);
    EXPECT_TRUE(Has("inventory_metal_V_sign"));
    EXPECT_FALSE(HasTarget("Target_use_helmet"));

    // The frozen weapons: the three items in any order close the zoom.
    OpenZoom(2);
    Use("inventory_metal_V_sign", "z2_Target_use_metal_V_sign");
    Seconds(1);
    ASSERT_TRUE(Click("z2_torch"));
    Seconds(1.2);
    Use("inventory_boiling_water", "z2_Target_use_boiling_water", "Boiling Water");
    Seconds(1);
    ASSERT_TRUE(Click("z2_halberd"));
    Seconds(1.2);
    EXPECT_TRUE(S().m_bZoom2);
    ASSERT_TRUE(Click("z2_arrow"));
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
}

TEST_F(CastleWall, TheLensShowsTheCanvasWhichTheHalberdCutsOnItsSecondTry)
{
    Enter();
    app->SetHasLens(true);
    OpenZoom(3);
    HintRecorder hints;
    EXPECT_TRUE(Hint(hints));
    EXPECT_EQ(hints.first, "z3_Target_use_SS");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z3_Target_use_SS"));
    EXPECT_TRUE(S().m_bZ3SSUsed);
    Seconds(1.2);
    EXPECT_EQ(Line(), "A-ha! A masking canvas.");
    Use("inventory_halberd", "z3_Target_use_halberd", "Halberd");
    EXPECT_TRUE(S().m_bHalberdClicked);
    EXPECT_FALSE(S().m_bHalberdUsed);
    Drop();
    Use("inventory_halberd", "z3_Target_use_halberd");
    EXPECT_TRUE(S().m_bHalberdUsed);
    EXPECT_FALSE(Has("inventory_halberd"));
    EXPECT_EQ(TargetKind("z3_Target_Screen_33_p1"), 13);
    Seconds(1.2);
    ASSERT_TRUE(Click("z3_Target_Screen_33_p1"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_33P1);
}

TEST_F(CastleWall, OfTwoSavedZoomsOnlyTheLowestReopensAtOnce)
{
    Enter();
    S().m_bZoom2 = S().m_bZoom3 = true;
    ASSERT_TRUE(Reload());
    EXPECT_EQ(app->State(), STATE_SCREEN_33);
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_TRUE(Visible("z2_background")); // at once: no appear animation to wait for
    EXPECT_FALSE(Visible("z3_background"));
}

TEST_F(CastleWall, LeavingForTheMenuDuringAChangeOfSceneSwitchesOnce)
{
    Enter();
    ASSERT_TRUE(Click("Target_Back")); // the fade-out to the road plays
    S().OnExitToMenu();
    states.clear();
    Seconds(3);
    EXPECT_EQ(std::count(states.begin(), states.end(), STATE_MAIN_MENU) +
                  std::count(states.begin(), states.end(), STATE_SCREEN_32),
              1);
}

TEST_F(CastleWall, TheRecordHoldsTheMembersInOrderThenTheAnimations)
{
    Enter();
    SwitchTo(STATE_SCREEN_32);
    TiXmlElement* r = SavedRecord("Screen_33State", "Screen_33State");
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> names = {
        "version",          "m_bZoom1",           "m_bZoom2",           "m_bZoom3",          "m_bZoom4",
        "m_bHelmetTaken",   "m_bBoard14Clicked",  "m_bBoard25Clicked",  "m_bBoard36Clicked", "m_bOilBottleUsed",
        "m_bZ1TorchlightUsed", "m_bZ3TorchlightUsed", "m_bHelmetWithSnowUsed", "m_bBoilingWaterTaken",
        "m_bBannerClicked", "m_bStoneClicked",    "m_bHelmetUsed",      "m_bMetalVSignTaken", "m_bBowUsed",
        "m_bArrowTaken",    "m_bMetalVSignUsed",  "m_bTorchTaken",      "m_bBoilingWaterUsed", "m_bHalberdTaken",
        "m_bZ3SSUsed",      "m_bHalberdClicked",  "m_bHalberdUsed"};
    EXPECT_EQ(AttributeNames(r), names);
    const std::vector<std::string> children = {
        "click_banner",       "click_stone",        "use_helmet",         "use_bow",
        "z1_click_board-1-4", "z1_click_board-2-5", "z1_click_board-3-6", "z1_fire_setup",
        "z1_use_oil_bottle",  "z1_use_torchlight",  "z1_loop_fire",       "z1_use_helmet_with_snow",
        "z2_use_metal_V_sign", "z2_use_boiling_water", "z3_use_SS",       "z3_click1",
        "z3_use_halberd",     "z3_mg_win",          "orlok",              "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
}

} // namespace
} // namespace gvtest
