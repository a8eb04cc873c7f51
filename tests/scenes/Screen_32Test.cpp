// The road to the castle: the bats' arrival once, the keyhole and the firecracker sharing the
// gunpowder and the burning fuse, the firecracker thrown at the reins (also across a save
// during the boom), the antidote and the way on, the lamp and the save record.
#include "game/GameAnim.h"
#include "scenes/castle/Screen_32.h"
#include "tests/scenes/CastleTest.h"

namespace gvtest {
namespace {

// Plays the road to the castle: the bats' arrival, the chest and the book that lead to a
// firecracker, the throw that frees the horse, the bow and the lamp. Gunpowder and burning fuse
// are each needed twice, in the keyhole of zoom 1 and in the book of zoom 2, so the tests follow
// whether an item returns to the bar or is used up. Steps go through clicks and used items with
// waits for their animations, and results are read from the scene's flags, its targets and the
// files being played. One test reloads during the boom, and another sets the saved flags directly
// to leave only the bow to do.
class Road : public CastleTest {
protected:
    TScreen_32& S() { return Scene<TScreen_32>(STATE_SCREEN_32); }
    void Enter(int difficulty = 1)
    {
        EnterScene(STATE_SCREEN_32, difficulty);
        Seconds(1.2); // the bats' flight
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_32\\" + shortFile); }
    // Zoom 1 with the chest open and the funnel in the keyhole.
    void OpenChestWithFunnel()
    {
        OpenZoom(1);
        Use("inventory_chest_key", "z1_Target_use_chest_key", "Chest Key");
        Seconds(1);
        ASSERT_TRUE(Click("z1_u_funnel"));
        ASSERT_TRUE(Click("z1_Target_u_funnel"));
        Seconds(1);
        // A failed assertion in a helper returns from the helper only, and the calling test goes
        // on.
        ASSERT_TRUE(S().m_bFunnelUsed);
    }
};

TEST_F(Road, TheBatsComeOnlyOnTheFirstEntry)
{
    // Enters without the fixture's own Enter, whose wait would let the flight run out before it
    // could be seen.
    EnterScene(STATE_SCREEN_32);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_TRUE(Playing("bats_fly_from_castle.xml"));
    Seconds(1.2);
    EXPECT_EQ(Line(), "Oh no! What a monster. I'd better save the horse if I want to go to castle.");
    EXPECT_TRUE(Playing("loop_bat.xml"));
    SwitchTo(STATE_SCREEN_31);
    Seconds(1);
    SwitchTo(STATE_SCREEN_32);
    // On the second entry the bat is simply there: its loop plays, and the flight that led to it
    // does not.
    Seconds(1.5);
    EXPECT_FALSE(Playing("bats_fly_from_castle.xml"));
    EXPECT_TRUE(Playing("loop_bat.xml"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Road, TheGunpowderGoesBackToItsSlotAfterTheKeyholeAndLeavesAfterTheFirecracker)
{
    Enter();
    OpenChestWithFunnel();
    Use("inventory_gunpowder2", "z1_Target_use_gunpowder2", "Gunpowder");
    EXPECT_TRUE(S().m_bZ1Gunpowder2Used);
    EXPECT_EQ(Carried(), "");
    Seconds(1);
    // The keyhole takes the powder off the cursor at once, and it comes back to the bar when the
    // pouring ends, because the firecracker needs it too. That return must not sound like a
    // refusal, hence the check on the line.
    EXPECT_TRUE(Has("inventory_gunpowder2"));
    EXPECT_NE(Line(), "It doesn't work here...");
    EXPECT_TRUE(S().m_bFunnelTaken); // the pouring has run out
    EXPECT_EQ(TargetKind("z1_Target_use_burning_fuse"), 2);

    // The burning fuse likewise: back after the keyhole charge.
    Use("inventory_burning_fuse", "z1_Target_use_burning_fuse", "Burning Fuse");
    Seconds(1);
    EXPECT_TRUE(Has("inventory_burning_fuse"));
    ASSERT_TRUE(Click("z1_firecracker_cylinder"));
    Seconds(2.5);
    EXPECT_FALSE(S().m_bZoom1);

    OpenZoom(2);
    // The book has to be opened before the firecracker can be worked on.
    ASSERT_TRUE(Click("z2_Target_book_open"));
    Seconds(1);
    ASSERT_TRUE(Click("z2_Target_make_firecracker"));
    EXPECT_EQ(Line(), "Hmm... a detailed scheme of making a firecracker - nice!  I may assemble a firecracker here. "
                      "First I'll need a firecracker cylinder.");
    // The parts go in as cylinder, gunpowder, round plate, burning fuse. An early one changes no
    // flag and has to be dropped from the cursor before the next is used.
    Use("inventory_gunpowder2", "z2_Target_make_firecracker"); // out of order: nothing
    EXPECT_FALSE(S().m_bZ2Gunpowder2Used);
    Drop();
    Use("inventory_firecracker_cylinder", "z2_Target_make_firecracker");
    Seconds(1);
    Use("inventory_gunpowder2", "z2_Target_make_firecracker");
    Seconds(1);
    // The second use is the last one, so this time the powder leaves the bar. The fuse does the
    // same below.
    EXPECT_FALSE(Has("inventory_gunpowder2"));
    Use("inventory_round_plate", "z2_Target_make_firecracker", "Round Plate");
    Seconds(1);
    Use("inventory_burning_fuse", "z2_Target_make_firecracker");
    Seconds(1);
    EXPECT_FALSE(Has("inventory_burning_fuse"));
    // The fourth part ends the assembly: the spot goes away and the finished firecracker can be
    // taken.
    EXPECT_FALSE(HasTarget("z2_Target_make_firecracker"));
    ASSERT_TRUE(Click("z2_firecracker"));
    Seconds(1.5);
    EXPECT_TRUE(Has("inventory_firecracker"));
}

TEST_F(Road, TheFirecrackerAtTheReinsMakesNoBoomAndASaveDuringItStillCuresTheHorse)
{
    Enter();
    // Has to be in the bar before the throw, for the cure follows the boom by itself, without a
    // click from the player.
    GiveItem("inventory_antidot", "Antidot");
    // With these two taken, neither is lying on the road when the hint is asked for below.
    for (const char* lying : {"round_plate", "gunpowder2"}) {
        ASSERT_TRUE(Click(lying));
        Seconds(1.2);
    }
    Use("inventory_firecracker", "Target_reins", "Firecracker");
    EXPECT_TRUE(S().m_bFireCrackerUsed);
    // Only the sound is left out here. The boom animation still plays, and the reload below falls
    // into it.
    EXPECT_FALSE(SoundPlaying("SE_s32z1_boom"));
    // Both spots go at the throw itself, so there is nowhere left to throw a second time.
    EXPECT_FALSE(HasTarget("Target_BAT"));
    EXPECT_FALSE(HasTarget("Target_reins"));
    HintRecorder hints;
    EXPECT_TRUE(Hint(hints)); // the cure is on its way
    EXPECT_EQ(hints.first, "Target_use_antidote");
    Frames(3);
    ASSERT_TRUE(Reload()); // "firecracker_boom.xml" is playing
    EXPECT_EQ(app->State(), STATE_SCREEN_32);
    // The boom has to finish after the load and carry on into the cure. That sets the flag, uses
    // up the antidote and opens the way to the next scene.
    Seconds(2.5);
    EXPECT_TRUE(S().m_bAntidotUsed);
    EXPECT_FALSE(Has("inventory_antidot")); // the cure used it up
    EXPECT_EQ(TargetKind("Target_Screen_33"), 6);
    ASSERT_TRUE(Click("Target_Screen_33"));
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_33);
}

// With everything else on the road done, the bow waits for the arrow from the wall: the hint
// leads there, not into zoom 3 (whose own hint would close it again); once the arrow is held,
// into zoom 3 to arm the bow, and the armed bow is taken where its hint lands.
TEST_F(Road, TheBowIsHintedOnlyOnceTheArrowIsFound)
{
    Enter();
    // Walks the scene's own table of saved members and sets the flags that are left after the
    // exceptions. The type check comes first because the member is an untyped pointer, and writing
    // a bool through it is right only for that type. A search from position 0 matches a prefix:
    // "m_bZoom3" gives 0 and is skipped, "m_bTorchUsed" does not match and is set.
    for (const auto& f : S().SavedFields())
        if (f.type == TChapterScene::TSavedField::Bool && f.name.rfind("m_bZoom", 0) != 0 &&
            f.name != "m_bArrowUsed" && f.name != "m_bBowTaken")
            *static_cast<bool*>(f.member) = true;
    for (auto& p : S().Pickables())
        p.bVisible = false; // taken, as the flags say
    HintRecorder hints;
    EXPECT_FALSE(Hint(hints));
    EXPECT_EQ(hints.first, "Target_Screen_33");
    // The arrow in the bar is all that changes between the two hints, and it turns the target from
    // the next screen to zoom 3.
    GiveItem("inventory_arrow", "Arrow");
    EXPECT_FALSE(Hint(hints));
    EXPECT_EQ(hints.first, "Target_zoom_3");
    OpenZoom(3);
    EXPECT_TRUE(Hint(hints));
    EXPECT_EQ(hints.first, "z3_Target_use_arrow");
    Use("inventory_arrow", "z3_Target_use_arrow", "Arrow");
    Seconds(1.5);
    ASSERT_TRUE(S().m_bArrowUsed);
    EXPECT_TRUE(Hint(hints)) << "the armed bow is hinted";
    // Clicks the point where the sparkle lands and not a named widget, so a hint placed beside the
    // bow would fail.
    ClickAtLayout(HintSparklePoint());
    Seconds(1.5);
    EXPECT_TRUE(S().m_bBowTaken);
}

TEST_F(Road, TheBatTakesTheFirecrackerWithItsBoom)
{
    Enter();
    Use("inventory_firecracker", "Target_BAT", "Firecracker");
    // Checked straight after the throw, without a wait, while sound and animation are both still
    // going.
    EXPECT_TRUE(SoundPlaying("SE_s32z1_boom"));
    EXPECT_TRUE(Playing("firecracker_boom.xml"));
    EXPECT_FALSE(Has("inventory_firecracker"));
}

TEST_F(Road, TheLampLightsTheLongFuseThenTheTorch)
{
    Enter();
    // The closed lamp does not take the fuse. It stays on the cursor until dropped, so that the
    // next click opens the lamp with an empty hand.
    Use("inventory_long_fuse", "Target_lamp", "Long Fuse"); // closed: nothing
    EXPECT_FALSE(S().m_bLongFuseUsed);
    Drop();
    ASSERT_TRUE(Click("Target_lamp"));
    EXPECT_TRUE(S().m_bOpenLampClicked);
    Seconds(1);
    ASSERT_TRUE(Click("Target_lamp"));
    EXPECT_EQ(Line(), "Open flame could set something on the fire.");
    Use("inventory_long_fuse", "Target_lamp");
    Seconds(1.5);
    EXPECT_TRUE(Has("inventory_burning_fuse"));
    // The long fuse is exchanged for the burning one. The lamp's spot stays for the torch, and
    // only that second use removes it.
    EXPECT_FALSE(Has("inventory_long_fuse"));
    Use("inventory_torch", "Target_lamp", "Torch");
    Seconds(1.5);
    EXPECT_TRUE(Has("inventory_burning_torchlight"));
    EXPECT_FALSE(HasTarget("Target_lamp"));
}

TEST_F(Road, TheRecordHoldsTheMembersInOrderThenTheAnimations)
{
    Enter();
    SwitchTo(STATE_SCREEN_31);
    TiXmlElement* r = SavedRecord("Screen_32State", "Screen_32State");
    ASSERT_NE(r, nullptr);
    // The order counts as well as the names, since whole vectors are compared. Zoom 1 and zoom 2
    // have separate flags for gunpowder and for the burning fuse, because each place uses them
    // once.
    const std::vector<std::string> names = {"version",
                                            "m_bZoom1",
                                            "m_bZoom2",
                                            "m_bZoom3",
                                            "m_bArrowUsed",
                                            "m_bBowTaken",
                                            "m_bChestKeyUsed",
                                            "m_bOilBottleTaken",
                                            "m_bTweezersUsed",
                                            "m_bLongFuseTaken",
                                            "m_bFunnelUsed",
                                            "m_bFunnelTaken",
                                            "m_bFirecrackerCylinderTaken",
                                            "m_bBookOpenClicked",
                                            "m_bChestKeyTaken",
                                            "m_bZ1Gunpowder2Used",
                                            "m_bZ2Gunpowder2Used",
                                            "m_bZ1BurningFuseUsed",
                                            "m_bZ2BurningFuseUsed",
                                            "m_bFirecrackerCylinderUsed",
                                            "m_bRoundPlateUsed",
                                            "m_bFirecrackerTaken",
                                            "m_bRoundPlateTaken",
                                            "m_bGunpowderTaken",
                                            "m_bFireCrackerUsed",
                                            "m_bAntidotUsed",
                                            "m_bOpenLampClicked",
                                            "m_bLongFuseUsed",
                                            "m_bTorchUsed"};
    EXPECT_EQ(AttributeNames(r), names);
    // Animations come first, grouped by the road and then by zoom, with the base game's element at
    // the end. The four beginning with x1 to x4 follow the order in which the firecracker is put
    // together.
    const std::vector<std::string> children = {
        "firecracker_boom",        "use_antidote",  "open_lamp",      "burning_fuse",    "torch",
        "loop_bat",                "z1_use_chest_key", "z1_use_gunpowder2", "z1_boom",   "z1_u_tweezers",
        "z1_u_funnel",             "z2_book_open",  "x1_firecracker_cylinder", "x2_gunpowder2", "x3_round_plate",
        "x4_burning_fuse",         "z3_use_arrow",  "HiddenObjectGame"};
    EXPECT_EQ(ChildNames(r), children);
}

} // namespace
} // namespace gvtest
