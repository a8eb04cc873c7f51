// The riverside: the boy's cut-scenes (also restarted after a save made during one), the river
// bank opened only after the second, the rod kept after the first fishing, the door and its
// shared hammer, and the hack-saw's hint off while a zoom covers it.
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_22.h"
#include "scenes/clocktower/Screen_24.h"
#include "tests/scenes/TownSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the riverside from a new game: the talks with the boy, the fishing they open up, the pouch
// and the door to the workshop. A cut-scene raises its Playing flag at the start and its Played
// flag at the end, and the river bank becomes a target only at the end of the second one. Tests
// that need a later stage set those flags or call the end handler instead of playing through. The
// hammer is shared with two other scenes, whose flags are set here before it is used.
class Riverside : public TownSceneTest<TScreen_24, STATE_SCREEN_24> {
protected:
    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_24);
        Seconds(0.8);
    }
    // Waits after the click because callers go on to check flags and targets that change only when
    // the cut-scene ends. A failed ASSERT returns from this helper alone, so the calling test
    // continues.
    void SkipCutScene(const char* skip)
    {
        ASSERT_TRUE(Click(skip));
        Seconds(2);
    }
};

TEST_F(Riverside, TheRiverBankOpensOnlyAtTheEndOfTheSecondCutScene)
{
    Enter();
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_TRUE(S().m_bTrailer1Playing);
    SkipCutScene("Trailer_24_Boy_1_skip");
    EXPECT_TRUE(S().m_bTrailer1Played);
    // Without the bait on the cursor the second click gives only a line; the same click with the
    // bait starts the second cut-scene.
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_EQ(Line(), "This boy seems very familiar, as if I've seen him somewhere before. Anyway I've promised to "
                      "bring a good ledger-bait to him.");
    Carry("inventory_ledger-bait", "Ledger Bait");
    ASSERT_TRUE(Click("Target_Boy"));
    EXPECT_TRUE(S().m_bTrailer2Playing);
    EXPECT_FALSE(Visible("24_idle_malchik_udochka"));
    // Checked during the cut-scene to show that giving the bait is not enough by itself.
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    SkipCutScene("Trailer_24_Boy_2_skip");
    EXPECT_TRUE(HasTarget("Target_zoom_2"));
    EXPECT_TRUE(HasTarget("z2_Target_use_fishing-rod"));
}

TEST_F(Riverside, ASaveDuringTheSecondCutSceneStartsItAgainOnEntry)
{
    Enter();
    // Playing and Played are both set, the state the first cut-scene leaves behind, so the bait
    // leads straight to the second.
    S().m_bTrailer1Playing = S().m_bTrailer1Played = true;
    Carry("inventory_ledger-bait", "Ledger Bait");
    ASSERT_TRUE(Click("Target_Boy"));
    ASSERT_TRUE(S().m_bTrailer2Playing);
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_24);
    // The save holds the second cut-scene as begun but not finished, so entry starts it again and
    // it must not yet count as played.
    EXPECT_FALSE(S().m_bTrailer2Played);
    SkipCutScene("Trailer_24_Boy_2_skip");
    EXPECT_TRUE(S().m_bTrailer2Played);
    EXPECT_TRUE(HasTarget("Target_zoom_2"));
}

TEST_F(Riverside, TheFirstFishingKeepsTheRodTheSecondUsesItUp)
{
    Enter();
    // Short way past the boy: the flag as during the second cut-scene, then its end handler, which
    // opens the river bank.
    S().m_bTrailer2Playing = true;
    S().OnTrailer2End();
    OpenZoom(2);
    Use("inventory_fishing-rod", "Fishing Rod", "z2_Target_use_fishing-rod", 1);
    EXPECT_TRUE(S().m_bFishingRodUsed1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_fishing-rod"));
    // The rod goes back to the inventory and leaves the cursor, so the second fishing has to take
    // it in hand again.
    EXPECT_EQ(Carried(), "");
    ASSERT_TRUE(Click("z2_old_boot"));
    Seconds(1.5);
    Use("inventory_fishing-rod", "Fishing Rod", "z2_Target_use_fishing-rod", 1);
    EXPECT_TRUE(S().m_bFishingRodUsed2);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_fishing-rod"));
    // With both catches made the spot goes together with the rod, leaving nothing to fish for.
    EXPECT_FALSE(HasTarget("z2_Target_use_fishing-rod"));
    ASSERT_TRUE(Click("z2_clock_face"));
    Seconds(1.5);
    ASSERT_TRUE(Click("z2_reed_pipe"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_clock_face"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_reed_pipe"));
}

TEST_F(Riverside, TheHammerOnTheDoorNeedsTheWedgeAndFollowsTheSharedRule)
{
    // Each pass starts a new game through Enter, so the first pass leaves no flags for the second.
    for (bool othersUsed : {false, true}) {
        SCOPED_TRACE(othersUsed);
        Enter();
        Scene<TScreen_20>(STATE_SCREEN_20).m_bHammer2Used = othersUsed;
        Scene<TScreen_22>(STATE_SCREEN_22).m_bHammer2Used = othersUsed;
        OpenZoom(3);
        // Wedge and hammer share one target, so the order is kept by the scene: a hammer that
        // comes first changes nothing.
        Use("inventory_hammer2", "Hammer", "z3_Target_use_pointed_wedge", 1);
        EXPECT_FALSE(S().m_bHammerUsed) << "no hammer before the wedge";
        Seconds(0.5);
        Use("inventory_pointed_wedge", "Pointed Wedge", "z3_Target_use_pointed_wedge", 1);
        Use("inventory_hammer2", "Hammer", "z3_Target_use_pointed_wedge", 1);
        EXPECT_TRUE(S().m_bHammerUsed);
        // The hammer leaves the inventory when the street and the workshop have both used theirs;
        // with neither used it stays for them.
        EXPECT_EQ(app->Inventory().HasItem("inventory_hammer2"), !othersUsed);
        ASSERT_TRUE(Click("z3_beam"));
        Seconds(1.5);
        EXPECT_TRUE(S().m_bZoom3) << "taking the beam leaves the door open";
        ASSERT_TRUE(Click("z3_Target_Screen_22"));
        Seconds(2);
        EXPECT_EQ(app->State(), STATE_SCREEN_22);
    }
}

TEST_F(Riverside, NoHintPointsAtTheHackSawWhileAZoomIsOpen)
{
    Enter();
    S().SetHintManager(&hints);
    EXPECT_TRUE(S().MakeHint());
    // Remembers where the saw's hint pointed, so the later hints can be compared with that place.
    const int sawX = hints.x, sawY = hints.y;
    ASSERT_GE(sawX, 0) << "the hack-saw in view takes the hint";
    OpenZoom(3);
    S().SetHintManager(&hints);
    // Cleared before each later hint, so a place left over from an earlier one cannot decide the
    // check.
    hints.Clear();
    // The result is ignored on purpose: some other hint may be given inside the zoom, and only the
    // saw's place is ruled out.
    S().MakeHint();
    EXPECT_FALSE(hints.x == sawX && hints.y == sawY);
    ASSERT_TRUE(Click("global_zoom_frame_close_field2"));
    Seconds(1);
    S().SetHintManager(&hints);
    hints.Clear();
    // The saw's hint returns once the zoom is closed, so it was held back and not used up.
    EXPECT_TRUE(S().MakeHint());
    EXPECT_EQ(hints.x, sawX);
    EXPECT_EQ(hints.y, sawY);
}

TEST_F(Riverside, ThePouchOpensInTheSmallFrameOnLayerEleven)
{
    Enter();
    EXPECT_EQ(Prop("z1_Target_open", "Layer"), "11");
    OpenZoom(1);
    // The pouch takes two clicks to open; the flag checked below belongs to the second.
    ASSERT_TRUE(Click("z1_Target_open"));
    ASSERT_TRUE(Click("z1_Target_open"));
    EXPECT_TRUE(S().m_bZ1OpenClicked2);
    Use("inventory_elastic_rubber", "Elastic Rubber", "z1_Target_use_elastic_rubber", 1);
    ASSERT_TRUE(Click("z1_slingshot"));
    // Taking the slingshot also closes the zoom without a click, so the wait covers both the
    // pick-up and the closing.
    Seconds(2.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_slingshot"));
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
