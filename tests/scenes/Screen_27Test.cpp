// The bridge: the crystals and the book, the river's rope and bucket, the door and the tool
// box, the gate's two hot spots, the shared wire.
#include "game/GameAnim.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_27.h"
#include "scenes/salon/Screen_28.h"
#include "tests/scenes/SalonSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Each test starts a new game on the bridge with the lens already owned and works in one of its
// three zooms. Carried items are used up on the click, but what they lead to often appears only
// when an animation ends, so the tests check both before and after the wait. The wire is shared
// with the yard and the street through their used flags. The last test also sets the state of the
// gate puzzle's scene, which decides the hot spot the gate shows.
class Bridge : public SalonSceneTest {
protected:
    TScreen_27& S() { return Scene<TScreen_27>(STATE_SCREEN_27); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        // The crystal test carries the lens to the book without having to find it first.
        app->SetHasLens(true);
        SwitchTo(STATE_SCREEN_27);
        Seconds(0.8);
    }
};

TEST_F(Bridge, TheBookOpensAtTheEndOfTheThirdCrystalWhicheverItIs)
{
    // The three orders put a different crystal last each time: 3, 2 and 1. The end must depend on
    // how many are in, not on which one came last.
    for (const std::vector<int>& order : {std::vector<int>{1, 2, 3}, {3, 1, 2}, {2, 3, 1}}) {
        // The order is packed into one number for the failure message: 3, 1, 2 reads as 312.
        SCOPED_TRACE(order[0] * 100 + order[1] * 10 + order[2]);
        Enter();
        OpenZoom(1);
        Carry(TChapterScene::kLensWidget);
        ASSERT_TRUE(Click("z1_Target_use_SS"));
        Seconds(0.6);
        for (size_t i = 0; i < order.size(); ++i) {
            Carry("inventory_crystal_" + std::to_string(order[i]), "Crystal");
            ASSERT_TRUE(Click("z1_Target_use_crystal"));
            EXPECT_FALSE(app->Inventory().HasItem("inventory_crystal_" + std::to_string(order[i])));
            EXPECT_FALSE(HasPickable("z1_book_pages_3"));
            // No wait follows the third crystal, so the checks after the loop catch its animation
            // still running, with the spot in place and the pages not yet there.
            if (i + 1 < order.size())
                Seconds(0.6);
        }
        EXPECT_TRUE(HasTarget("z1_Target_use_crystal"));
        Seconds(0.6);
        EXPECT_FALSE(HasTarget("z1_Target_use_crystal"));
        EXPECT_TRUE(HasPickable("z1_book_pages_3"));
        EXPECT_TRUE(HasPickable("z1_gin_bottle"));
    }
}

TEST_F(Bridge, RopeAndBucketInEitherOrderMakeTheHandleAtTheSecondAnimationsEndAlsoAfterLeaving)
{
    struct Case {
        const char* first;
        const char* second;
        bool leave;
    };
    // Both orders are played in the scene, and the third case leaves it while the second animation
    // runs.
    const Case cases[] = {{"inventory_rope2", "inventory_bucket2", false},
                          {"inventory_bucket2", "inventory_rope2", false},
                          {"inventory_rope2", "inventory_bucket2", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + (c.leave ? " leaving" : ""));
        Enter();
        OpenZoom(2);
        ASSERT_TRUE(Click("z2_Target_USE"));
        EXPECT_EQ(app->HintWindow().Text(), "With rope and bucket I could get water from river here.");
        Carry(c.first);
        ASSERT_TRUE(Click("z2_Target_USE"));
        Seconds(0.6);
        EXPECT_FALSE(HasTarget("z2_Target_click_handle"));
        Carry(c.second);
        ASSERT_TRUE(Click("z2_Target_USE"));
        // The use spot goes away on the second click, but the handle must wait for the animation's
        // end.
        EXPECT_FALSE(HasTarget("z2_Target_USE"));
        EXPECT_FALSE(HasTarget("z2_Target_click_handle"));
        if (c.leave) {
            SwitchTo(STATE_SCREEN_26);
            // Only 0.2 seconds pass in the yard, too short for the animation. The handle must
            // still turn up after the return, or the river could never be finished.
            Seconds(0.2);
            SwitchTo(STATE_SCREEN_27);
        }
        Seconds(0.6);
        EXPECT_TRUE(HasTarget("z2_Target_click_handle"));
    }
}

TEST_F(Bridge, TheWaterBucketWaitsForTheRingHandleAndClosesTheRiverForGood)
{
    Enter();
    OpenZoom(2);
    Carry("inventory_rope2");
    ASSERT_TRUE(Click("z2_Target_USE"));
    Carry("inventory_bucket2");
    ASSERT_TRUE(Click("z2_Target_USE"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_Target_click_handle"));
    Seconds(0.6);
    // The filled bucket is visible but deaf to clicks while the oval tablet is there, so the zoom
    // cannot close for good with the tablet left behind.
    EXPECT_EQ(Prop("z2_water_bucket2", "IgnoreMouseClicks"), "1");
    ASSERT_TRUE(Click("z2_oval_tablet"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bOvalTabletTaken);
    ASSERT_TRUE(Click("z2_water_bucket2"));
    Seconds(2);
    EXPECT_TRUE(S().m_bWaterBucketTaken);
    // Taking the bucket is the last step here: it closes the zoom and removes its opener.
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
}

TEST_F(Bridge, TheWireStaysUntilItsThirdUseAndTheGateShowsItsWay)
{
    for (bool othersUsed : {false, true}) {
        SCOPED_TRACE(othersUsed);
        Enter();
        // With both flags true the bridge makes the third and last use and the wire leaves the
        // inventory. With both false it stays, though the cursor is emptied either way.
        Scene<TScreen_26>(STATE_SCREEN_26).m_bWireUsed = othersUsed;
        Scene<TScreen_28>(STATE_SCREEN_28).m_bWireUsed = othersUsed;
        OpenZoom(3);
        Carry("inventory_wire", "Wire");
        ASSERT_TRUE(Click("z3_Target_use_wire"));
        EXPECT_TRUE(S().m_bWireUsed);
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_wire"), !othersUsed);
        EXPECT_TRUE(HasPickable("z3_wedge"));
    }
    // These checks go on from the loop's second round, with the wire used: the gate now leads to
    // the puzzle and not yet to the street.
    EXPECT_TRUE(Visible("Target_Screen_27_p1"));
    EXPECT_FALSE(Visible("Target_Screen_28"));
    // The puzzle's state is set directly instead of playing it, and UpdateParticles makes the
    // bridge look at it again at once. Exactly one of the two hot spots shows before and after.
    app->GetScene(STATE_SCREEN_27P1)->m_iCurState = 2;
    S().UpdateParticles();
    EXPECT_FALSE(Visible("Target_Screen_27_p1"));
    EXPECT_TRUE(Visible("Target_Screen_28"));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
