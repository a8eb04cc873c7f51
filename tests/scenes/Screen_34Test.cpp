// The bottom of the well: the awakening and its line (also across a save during it), the
// well's line on the first opening of the stairs only, the ghost's plea on every opening,
// the torch, the crowbar and the lens, the hook's way up and the record.
#include "game/GameAnim.h"
#include "scenes/castle/Screen_34.h"
#include "scenes/castle/Screen_35.h"
#include "tests/scenes/CastleTest.h"

namespace gvtest {
namespace {

// Plays the well scene from the awakening to the way up, watching the spoken line, the targets,
// the animations and the scene's flags. Enter waits until the awakening is over, and LightTheWell
// then makes the ghost's zoom reachable. Inside that zoom the crowbar has to come before the lens.
// The stopped dome is a flag of TScreen_35, which the tests set directly and this scene takes up
// on its next entry. The last test fixes the order of the saved record.
constexpr const char* kHeadache = "What a headache! And a bump on my head! How I've come here? And... where am I?";
constexpr const char* kPlea = "He-e-elp... I've waited so lo-o-ong...";
// The line is compared whole, so this text has to match the game's word for word, repeated words
// included.
constexpr const char* kWell = "How high, I must be on the bottom of the well... And what is this this voice chanting... "
                              "I have a very bad precognition...";

class Well : public CastleTest {
protected:
    TScreen_34& S() { return Scene<TScreen_34>(STATE_SCREEN_34); }
    void Enter()
    {
        EnterScene(STATE_SCREEN_34);
        Seconds(1.6); // the awakening
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_34\\" + shortFile); }
    void LightTheWell()
    {
        Use("inventory_torchlight2", "Target_use_torchlight2", "Torchlight");
        Seconds(1.2);
    }
};

TEST_F(Well, TheHeadacheLineComesAtTheEndOfTheAwakeningAlsoAfterASaveDuringIt)
{
    // Enter would wait past the awakening, so the scene is entered directly to look at it while it
    // still runs.
    EnterScene(STATE_SCREEN_34);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Playing("come_to_consciousness.xml"));
    EXPECT_NE(Line(), kHeadache);
    ASSERT_TRUE(Reload());
    EXPECT_EQ(app->State(), STATE_SCREEN_34);
    EXPECT_NE(Line(), kHeadache);
    // The reload came during the awakening, which must go on from the record and still end in its
    // line.
    Seconds(1.6);
    EXPECT_EQ(Line(), kHeadache);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Well, TheWellLineComesWithTheFirstOpeningOfTheStairsOnly)
{
    Enter();
    ASSERT_TRUE(Click("Target_info"));
    EXPECT_EQ(Line(), kWell);
    // A marker text takes the line's place. The information target has just shown the same words,
    // so without the marker the check after the opening would pass even if the opening said
    // nothing.
    app->HintWindow().ShowText("x", "0xFFFFFFFF");
    OpenZoom(1);
    EXPECT_EQ(Line(), kWell);
    EXPECT_TRUE(S().m_bZ1OnceVisited);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    app->HintWindow().ShowText("x", "0xFFFFFFFF");
    OpenZoom(1);
    // The marker is still there, so the second opening wrote no line at all.
    EXPECT_EQ(Line(), "x");
}

TEST_F(Well, TheGhostPleadsOnEveryOpeningTheImmediateReopenToo)
{
    Enter();
    EXPECT_FALSE(HasTarget("Target_zoom_2")); // dark until the torch
    LightTheWell();
    EXPECT_FALSE(Playing("loop_after_start.xml"));
    EXPECT_TRUE(Playing("loop_torch_fire.xml"));
    OpenZoom(2);
    EXPECT_EQ(Line(), kPlea);
    ASSERT_TRUE(Click("z2_Target_info1"));
    // The click replaces the plea, so finding it again after the reload proves that it was spoken
    // anew.
    EXPECT_NE(Line(), kPlea);
    ASSERT_TRUE(Reload()); // entered again with zoom 2 open
    EXPECT_TRUE(S().m_bZoom2);
    EXPECT_EQ(Line(), kPlea);
    EXPECT_TRUE(Playing("zoom_2\\z2_ghost_ani.xml"));
    // Entering again starts the dark loop anew; the torch's fire resumes from its record.
    EXPECT_TRUE(Playing("loop_after_start.xml"));
    EXPECT_TRUE(Playing("loop_torch_fire.xml"));
}

TEST_F(Well, TheLensSpotComesWithTheCrowbarAndReadsTheCircleCode)
{
    Enter();
    // The lens is owned from the start, which leaves the unbroken ring as the reason for the
    // missing spot.
    app->SetHasLens(true);
    LightTheWell();
    OpenZoom(2);
    EXPECT_FALSE(HasTarget("z2_Target_SS"));
    EXPECT_FALSE(dynamic_cast<TGameScreen&>(S()).IsSecondSightAvailable());
    ASSERT_TRUE(Click("z2_Target_use_crowbar"));
    EXPECT_EQ(Line(), "Completely rusted. With a little more effort or crowbar I may break the ring.");
    Use("inventory_crowbar", "z2_Target_use_crowbar", "Crowbar");
    EXPECT_EQ(TargetKind("z2_Target_SS"), 2);
    EXPECT_TRUE(dynamic_cast<TGameScreen&>(S()).IsSecondSightAvailable());
    HintRecorder hints;
    EXPECT_TRUE(Hint(hints));
    EXPECT_EQ(hints.first, "z2_Target_SS");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    Seconds(1.2);
    Carry("GAMEMENU_L_SS_glow_ani");
    ASSERT_TRUE(Click("z2_Target_SS"));
    EXPECT_TRUE(S().m_bZ2SSUsed);
    EXPECT_TRUE(app->HasJournalTask("task_loc_34_circle_code"));
    // Reading the code exchanges one information target for the other, so the ghost's answer
    // changes with what the player knows.
    EXPECT_FALSE(HasTarget("z2_Target_info1"));
    EXPECT_TRUE(HasTarget("z2_Target_info2"));
    EXPECT_TRUE(Visible("2_X_code"));
    EXPECT_EQ(Carried(), "");
}

TEST_F(Well, TheHookHoldsOnTheStairsClosesTheirZoomAndOpensTheWayUp)
{
    Enter();
    OpenZoom(1);
    Use("inventory_grappling_hook", "z1_Target_click_stairs", "Grappling Hook");
    // On this target the hook works like a bare hand: the stairs prove too rusty and the target
    // goes away. The hook's own target is tried next, first with an empty hand.
    EXPECT_EQ(Line(), "Ouch! Too rusty. I've better find some kind of rope to climb upwards.");
    EXPECT_FALSE(HasTarget("z1_Target_click_stairs"));
    Drop();
    ASSERT_TRUE(Click("z1_Target_use_grappling_hook"));
    EXPECT_EQ(Line(), "Too high - it is impossible to reach them without help of grappling hook.");
    Use("inventory_grappling_hook", "z1_Target_use_grappling_hook");
    // The way up opens and the zoom's opener goes as soon as the hook is used, while the zoom
    // itself stays open for its animation and closes during the wait below.
    EXPECT_EQ(TargetKind("Target_Screen_35"), 6);
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
    EXPECT_TRUE(S().m_bZoom1);
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(Visible("grappling_hook"));
    ASSERT_TRUE(Click("Target_Screen_35"));
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_35);
}

TEST_F(Well, TheGhostsOpenerHidesOnceTheDomeIsStopped)
{
    Enter();
    LightTheWell();
    EXPECT_TRUE(Visible("Target_zoom_2"));
    // Only the flag is written here, so the scene has to be left and entered again before the
    // opener follows it.
    Scene<TScreen_35>(STATE_SCREEN_35).m_bZ1WinPlayed = true;
    SwitchTo(STATE_SCREEN_34H1);
    SwitchTo(STATE_SCREEN_34);
    Seconds(1);
    // The opener is hidden but not removed from the targets. Code that looks for work must
    // therefore check visibility too, which the next test does for the hint.
    EXPECT_TRUE(HasTarget("Target_zoom_2"));
    EXPECT_FALSE(Visible("Target_zoom_2"));
}

// A save can hold the stopped dome with the ring still whole: the hint must not fly to the
// hidden opener, where a click finds nothing.
TEST_F(Well, WithTheDomeStoppedTheHintLeavesTheHiddenGhostsOpenerThoughTheCrowbarIsHeld)
{
    Enter();
    LightTheWell();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_Target_click_stairs")); // no hook yet: the stairs leave no work
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(0.6);
    // With the ring whole, holding the crowbar would normally make the ghost's zoom the next place
    // to go, which puts the hint to the test.
    GiveItem("inventory_crowbar", "Crowbar");
    Scene<TScreen_35>(STATE_SCREEN_35).m_bZ1WinPlayed = true;
    SwitchTo(STATE_SCREEN_34H1);
    SwitchTo(STATE_SCREEN_34);
    Seconds(1);
    ASSERT_FALSE(Visible("Target_zoom_2"));
    HintRecorder hints;
    EXPECT_FALSE(Hint(hints));
    EXPECT_NE(hints.first, "Target_zoom_2");
    // A hint may return false and still name a widget. If it does, that widget must at least be in
    // view.
    if (!hints.first.empty()) {
        EXPECT_TRUE(Visible(hints.first)) << hints.first;
    }
}

TEST_F(Well, TheRecordHoldsTheMembersInOrderThenTheAnimations)
{
    Enter();
    SwitchTo(STATE_SCREEN_34H1);
    TiXmlElement* r = SavedRecord("Screen_34State", "Screen_34State");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(AttributeNames(r), (std::vector<std::string>{"version", "m_bZoom1", "m_bZoom2", "m_bStairsClicked",
                                                           "m_bGrapplingHookUsed", "m_bTorchlight2Used",
                                                           "m_bZ1OnceVisited", "m_bZ2SSUsed", "m_bCrowbarUsed"}));
    // The dark loop and the ghost's loop have no entry here, so they start anew on entering. The
    // awakening and the torch's fire are listed and can go on from where the save left them.
    EXPECT_EQ(ChildNames(r), (std::vector<std::string>{"come_to_consciousness", "use_torchlight2", "loop_torch_fire",
                                                       "click_stairs", "use_grappling_hook", "z2_use_crowbar",
                                                       "z2_use_SS", "HiddenObjectGame"}));
}

} // namespace
} // namespace gvtest
