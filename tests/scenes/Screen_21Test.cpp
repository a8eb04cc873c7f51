// The Piper's house: the arrival, the musket's loading order, the statuette coming out on the
// entry after the bells, the flute mended from its two parts in either order (also across a
// save), the nippers shared with the panel, the lure and the save record.
#include "scenes/clocktower/Screen_20P1.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/clocktower/Screen_23.h"
#include "tests/scenes/TownSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Covers the chapter's last scene, whose steps wait on the panel's cut wire and the tower's bells.
// Those flags are set directly in the other scenes instead of playing them.
class PiperHouse : public TownSceneTest<TScreen_21, STATE_SCREEN_21> {
protected:
    // Enters after the Piper's run (step 1) unless the arrival is wanted.
    void Enter(int step = TScreen_21::kPiperRan)
    {
        NewGame(1);
        // The step is set before the switch, since the entry decides from it whether the Piper's
        // run plays.
        S().m_iCurState = step;
        SwitchTo(STATE_SCREEN_21);
        Seconds(0.8);
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\Screen_21\\" + shortFile); }
};

TEST_F(PiperHouse, TheFirstArrivalPlaysThePipersRunOnce)
{
    Enter(TScreen_21::kBeforeArrival);
    // The step moves on when the run starts, not when it ends: the animation is still playing
    // here. That is why the second entry below does not repeat it.
    EXPECT_EQ(S().m_iCurState, TScreen_21::kPiperRan);
    EXPECT_TRUE(Playing("PIPER_run.xml"));
    Seconds(2);
    EXPECT_EQ(Line(), "A-ha! There is Piper's house. I wonder how could I lure him out if he knows that Ostrevan "
                      "is after him.");
    EXPECT_TRUE(app->HasJournalTask("task_loc_21_1_PIPER_run"));
    SwitchTo(STATE_SCREEN_20);
    SwitchTo(STATE_SCREEN_21);
    Seconds(0.8);
    EXPECT_FALSE(Playing("PIPER_run.xml"));
}

TEST_F(PiperHouse, TheMusketTakesGunpowderThenShots)
{
    Enter();
    S().m_bZ1SSUsed = true;
    // Setting the flag alone registers no target, so the musket's spot is added by hand, in place
    // of the lens step that is passed over.
    S().AddTargetObject("z1_Target_USE", TChapterScene::kCursorUse);
    S().m_bHatUsed = true;
    OpenZoom(1);
    // The last argument is the wait in seconds, kept short here so the refusal's line is read
    // while it still stands.
    Use("inventory_musket_shots", "Musket Shots", "z1_Target_USE", 0.1);
    EXPECT_EQ(Line(), "Gunpowder should be loaded before gunshots.");
    EXPECT_FALSE(S().m_bMusketShotsUsed);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_musket_shots"));
    Seconds(0.5);
    // An empty-handed click tells what is still to load, so its line changes after the gunpowder.
    ASSERT_TRUE(Click("z1_Target_USE"));
    EXPECT_EQ(Line(), "A musket should be loaded with gunpowder and then with gunshots.");
    Use("inventory_gunpowder", "Gunpowder", "z1_Target_USE", 1);
    ASSERT_TRUE(Click("z1_Target_USE"));
    EXPECT_EQ(Line(), "To load a musket gunshots should be armed in it.");
    Use("inventory_musket_shots", "Musket Shots", "z1_Target_USE", 1);
    EXPECT_TRUE(S().m_bMusketShotsUsed);
    // With both loaded the spot is gone, and only the musket itself is left to click.
    EXPECT_FALSE(HasTarget("z1_Target_USE"));
    ASSERT_TRUE(Click("z1_armed_musket"));
    Seconds(2.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_armed_musket"));
    EXPECT_FALSE(S().m_bZoom1) << "taking the musket closes zoom 1 for good";
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
}

TEST_F(PiperHouse, TheStatuetteComesOutOnTheEntryAfterTheBellsNeverDuringAStay)
{
    Enter();
    // Set while the player stands in the house. Three seconds must change nothing, because the
    // bells are looked at only on entry.
    Scene<TScreen_23>(STATE_SCREEN_23).m_bZ2BellsPlayed = true;
    Seconds(3);
    EXPECT_EQ(S().m_iCurState, TScreen_21::kPiperRan) << "not while the player stays";
    SwitchTo(STATE_SCREEN_20);
    SwitchTo(STATE_SCREEN_21);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, TScreen_21::kStatuetteOut);
    EXPECT_TRUE(Playing("Piper_statuette_go_out.xml"));
}

TEST_F(PiperHouse, AfterARestartTheSavedBellsBringTheStatuetteOutOnEntry)
{
    Enter();
    Scene<TScreen_23>(STATE_SCREEN_23).m_bZ2BellsPlayed = true;
    // The test never enters the tower, so its record has to be written by hand; without it the
    // flag would be lost in the reload.
    Scene<TScreen_23>(STATE_SCREEN_23).SaveState(); // as leaving the tower does
    SwitchTo(STATE_SCREEN_20); // the saved game stands in the street
    Seconds(1);
    ASSERT_TRUE(Reload());
    // The tower's flag has to be loaded although the tower was not entered, because the house
    // reads it on the next entry.
    EXPECT_TRUE(Scene<TScreen_23>(STATE_SCREEN_23).m_bZ2BellsPlayed);
    EXPECT_EQ(S().m_iCurState, TScreen_21::kPiperRan);
    SwitchTo(STATE_SCREEN_21);
    Seconds(0.8);
    EXPECT_EQ(S().m_iCurState, TScreen_21::kStatuetteOut);
}

TEST_F(PiperHouse, TheBootBeforeTheStatuetteOnlyTalks)
{
    Enter();
    app->SetHasLens(true);
    Use("GAMEMENU_L_SS_glow_ani", "", "Target_SS"); // the vision adds the statuette's spot
    ASSERT_TRUE(HasTarget("Target_use_old_boot"));
    Use("inventory_old_boot", "Old Boot", "Target_use_old_boot", 0.1);
    EXPECT_EQ(Line(), "Why would I throw a boot there? If only there was a statuette of Piper with luring pipe...");
    EXPECT_FALSE(S().m_bOldBootUsed);
    Seconds(0.5);
    // Changed without leaving the scene: the boot's spot looks at the step when it is used, so the
    // same spot now accepts the boot.
    S().m_iCurState = TScreen_21::kStatuetteOut;
    Use("inventory_old_boot", "Old Boot", "Target_use_old_boot", 0.1);
    EXPECT_TRUE(S().m_bOldBootUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_old_boot"));
    EXPECT_TRUE(HasTarget("Target_zoom_4"));
    // The zoom's target is registered at once, but its widget becomes visible only a frame later.
    Frames(1);
    EXPECT_TRUE(Visible("Target_zoom_4"));
}

TEST_F(PiperHouse, TheFluteIsMendedWhenTheLaterPartsAnimationEndsInEitherOrder)
{
    for (bool tipFirst : {true, false}) {
        SCOPED_TRACE(tipFirst);
        Enter();
        // Brings the scene to the point where zoom 4 opens with its lens spot spent: the flags,
        // the zoom's target and the removed spot have to agree.
        S().m_bOldBootUsed = S().m_bZ4SSUsed = true;
        S().AddTargetObject("Target_zoom_4", TChapterScene::kCursorZoom);
        S().RemoveTargetObject("z4_Target_SS");
        S().UpdateParticles();
        OpenZoom(4);
        const char* first = tipFirst ? "inventory_flute_tip" : "inventory_flute_pipe";
        const char* second = tipFirst ? "inventory_flute_pipe" : "inventory_flute_tip";
        // The waits make the animations overlap. The second part goes in 0.3 s after the first,
        // and the check comes 0.1 + 0.4 = 0.5 s later, about 0.8 s into the first and halfway
        // through the second.
        Use(first, "Part", "z4_Target_use_parts", 0.3);
        Use(second, "Part", "z4_Target_use_parts", 0.1);
        Seconds(0.4); // the first part's animation has ended, the second's plays on
        // The flute must not appear when the first part's animation ends, although both parts are
        // already used by then.
        EXPECT_TRUE(std::none_of(S().Pickables().begin(), S().Pickables().end(),
                                 [](const auto& p) { return p.widgetName == "z4_luring_flute"; }));
        Seconds(0.5);
        EXPECT_FALSE(HasTarget("z4_Target_use_parts"));
        ASSERT_TRUE(Click("z4_luring_flute"));
        Seconds(2.5);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_luring_pipe"));
        EXPECT_TRUE(app->HasJournalTask("task_loc_21_luring_pipe"));
        EXPECT_FALSE(S().m_bZoom4);
    }
}

TEST_F(PiperHouse, ASaveDuringTheSecondPartStillMendsTheFlute)
{
    Enter();
    S().m_bOldBootUsed = S().m_bZ4SSUsed = true;
    S().AddTargetObject("Target_zoom_4", TChapterScene::kCursorZoom);
    S().UpdateParticles();
    OpenZoom(4);
    // The first part gets a full second to finish, the second only 0.2 s, so the save catches just
    // the second one running.
    Use("inventory_flute_tip", "Flute Tip", "z4_Target_use_parts", 1);
    Use("inventory_flute_pipe", "Flute Pipe", "z4_Target_use_parts", 0.2);
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    ASSERT_EQ(app->State(), STATE_SCREEN_21);
    EXPECT_TRUE(S().m_bZoom4);
    // The flute has to be there after the load without another click, since both parts are used up
    // and could not be put in again.
    EXPECT_TRUE(std::any_of(S().Pickables().begin(), S().Pickables().end(),
                            [](const auto& p) { return p.widgetName == "z4_luring_flute"; }));
}

TEST_F(PiperHouse, TheNippersLeaveOnlyOnceThePanelCutItsSecondWire)
{
    for (bool panelCut : {false, true}) {
        SCOPED_TRACE(panelCut);
        Enter();
        // The panel sets this flag with the click of its second cut, so it tells that the panel
        // needs the nippers no more.
        Scene<TScreen_20P1>(STATE_SCREEN_20P1).m_bCut2Playing = panelCut;
        OpenZoom(2);
        Seconds(1);
        Use("inventory_tongs2", "Nippers", "z2_Target_use_tongs2", 1);
        EXPECT_TRUE(S().m_bTongs2Used);
        EXPECT_EQ(app->Inventory().HasItem("inventory_tongs2"), !panelCut);
        EXPECT_TRUE(app->Inventory().HasItem("inventory_fishing-hook"));
        // Cutting the wire opens the next step: the pipe's spot now takes clicks.
        EXPECT_EQ(Prop("z2_Target_use_luring_pipe", "IgnoreMouseClicks"), "0");
    }
}

TEST_F(PiperHouse, TheLuringPipeEndsTheChapterInTheHub)
{
    Enter();
    S().m_bTongs2Used = true;
    S().AddTargetObject("z2_Target_use_luring_pipe", TChapterScene::kCursorUse);
    OpenZoom(2);
    Seconds(1);
    Use("inventory_luring_pipe", "Luring Pipe", "z2_Target_use_luring_pipe", 0.1);
    EXPECT_TRUE(S().m_bLuringPipeUsed);
    EXPECT_FALSE(S().m_bZoom2);
    // The way into zoom 2 is gone at once, well before the scene changes, so the last step cannot
    // be started again.
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    Seconds(3);
    EXPECT_EQ(app->State(), STATE_SCREEN_06);
    // Leaving for the hub has to save the finished step too.
    EXPECT_EQ(Saved("Screen_21State", "Screen_21State", "m_bLuringPipeUsed"), "1");
}

TEST_F(PiperHouse, HintsFollowTheOpenZoomAndTheStreet)
{
    Enter();
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    // Here the spot comes first and the lens second.
    EXPECT_EQ(hints.first, "Target_use_old_boot");
    EXPECT_EQ(hints.second, "GAMEMENU_L_SS_glow_ani");
    OpenZoom(2);
    S().SetHintManager(&hints);
    hints.Clear();
    EXPECT_FALSE(S().MakeHint()) << "nothing to do at the door: the close control";
    // With nothing to do the hint gives a point instead of a widget, and the button stays charged.
    EXPECT_EQ(hints.x, 112);
    EXPECT_EQ(hints.y, 273);
}

// A player who takes the hint: the lens hint's sparkle lands on the statuette's place, and the
// lens must take there; later the boot's hint lands on the same place, where the statuette must
// take the boot (also after a restart, which brings the finished vision back from the save).
TEST_F(PiperHouse, TheLensAndTheBootTakeWhereTheirHintsLand)
{
    Enter();
    app->SetHasLens(true);
    const auto lensPoint = HintSparklePoint();
    ASSERT_GE(lensPoint.first, 0);
    Carry("GAMEMENU_L_SS_glow_ani");
    // The click goes to a point and not to a named widget, so whatever lies on top there receives
    // it, as for a player.
    ClickAtLayout(lensPoint);
    EXPECT_TRUE(S().m_bSSUsed) << "the lens spot lies under the hint's sparkle";
    Seconds(2);
    ASSERT_TRUE(HasTarget("Target_use_old_boot"));
    // After a restart the vision's spot comes from the save and not from the lens use, and it must
    // take the boot all the same.
    ASSERT_TRUE(Restart());
    Seconds(1);
    S().m_iCurState = TScreen_21::kStatuetteOut;
    GiveItem("inventory_old_boot", "Old Boot");
    const auto bootPoint = HintSparklePoint();
    // Both hints share one place, so the lens spot has to stop taking clicks once it is spent, or
    // it would cover the statuette.
    EXPECT_EQ(bootPoint, lensPoint);
    Carry("inventory_old_boot");
    ClickAtLayout(bootPoint);
    EXPECT_TRUE(S().m_bOldBootUsed) << "the spent lens spot lets the click through to the statuette";
}

TEST_F(PiperHouse, TheRecordKeepsItsOrder)
{
    Enter();
    // The record is written on leaving, so the scene is left before its attributes are compared.
    SwitchTo(STATE_SCREEN_20);
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bZoom4", "m_bZ4SSUsed", "m_bFluteTipUsed",
        "m_bFlutePipeUsed", "m_bLuringFluteTaken", "m_bTongs2Used", "m_bLuringPipeUsed", "m_bZ2FirstOpened",
        "m_bLedgerBaitTaken", "m_bDuctTapeUsed", "m_bArmedMusketUsed", "m_bArmedMusketClicked",
        "m_bDoorClosedClicked", "m_bScissorsTaken", "m_bZ1SSUsed", "m_bHatUsed", "m_bGunpowderUsed",
        "m_bMusketShotsUsed", "m_bArmedMusketTaken", "m_bSSUsed", "m_bOldBootUsed"};
    EXPECT_EQ(AttributeNames(SavedRecord("Screen_21State", "Screen_21State")), expected);
    // The attributes are compared by name and order, the children only by their number.
    EXPECT_EQ(ChildNames(SavedRecord("Screen_21State", "Screen_21State")).size(), 21u);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
