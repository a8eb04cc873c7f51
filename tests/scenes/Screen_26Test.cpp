// The yard with the dog: the dog's growl and the bone, the leaves and the fire, the shared
// lens and wire, the rock and the hole, the way into the yard's search, the save record.
#include "game/GameAnim.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_27.h"
#include "scenes/salon/Screen_28.h"
#include "scenes/salon/Screen_29.h"
#include "tests/scenes/SalonSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// The tests play the yard's three zooms by clicking widgets and carrying inventory items to use
// spots, then read the scene's flags, its widgets and the running animations. Many steps finish in
// an animation, so the waits between clicks are part of what is tested: a check just before or
// just after one tells when the result appears. The lens and the wire are shared with other
// scenes, whose used flags decide whether the item leaves the inventory here. Those flags are set
// by hand after the new game has begun.
class Yard : public SalonSceneTest {
protected:
    TScreen_26& S() { return Scene<TScreen_26>(STATE_SCREEN_26); }

    void Enter(int difficulty = 1)
    {
        NewGame(difficulty);
        SwitchTo(STATE_SCREEN_26);
        Seconds(0.8);
    }
    bool Playing(const std::string& shortFile) { return GameAnim::IsPlaying("screen\\screen_26\\" + shortFile); }
    // The key falls, the three layers are raked: the lens spot is there.
    void ClearLeaves()
    {
        OpenZoom(2);
        ASSERT_TRUE(Click("z2_bar_key_ani"));
        // The leaf layers are clicked after the key has had time to fall, and the layers go in the
        // order 1, 2, 3.
        Seconds(1.5);
        for (const char* layer : {"z2_click1", "z2_click2", "z2_click3"})
            ASSERT_TRUE(Click(layer));
        ASSERT_TRUE(HasTarget("z2_Target_use_lens"));
    }
};

TEST_F(Yard, TheBoneWhileTheDogGrowlsEndsTheGrowlThenOneIdlePassThenTheLens)
{
    Enter();
    OpenZoom(1);
    ASSERT_TRUE(Click("z1_Target_use_bone"));
    EXPECT_EQ(Line(), "Ouch! Strange toy for a dog. Maybe I'd better give her a tasty bone instead.");
    // After the zoom opens an idle pass is running, and the growl starts when that pass ends, not
    // at once.
    Seconds(0.6); // the idle pass ends: the growl
    ASSERT_TRUE(Playing("zoom_1\\z1_click_dog.xml"));
    // A bare click while it growls does nothing.
    app->HintWindow().ShowText("before", TChapterScene::kTextColour);
    ASSERT_TRUE(Click("z1_Target_use_bone"));
    EXPECT_EQ(Line(), "before");

    // The bone must work during the growl, when a bare click is ignored. It cuts the growl short
    // at once and starts one more idle pass.
    Carry("inventory_bone", "Bone");
    ASSERT_TRUE(Click("z1_Target_use_bone"));
    EXPECT_FALSE(Playing("zoom_1\\z1_click_dog.xml"));
    EXPECT_TRUE(Playing("zoom_1\\z1_loop_after_start.xml"));
    EXPECT_TRUE(S().m_bBoneUsed);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_bone"));
    // The bone is already gone from the inventory, but the lens must not be there until the idle
    // pass is over.
    EXPECT_FALSE(HasPickable("z1_lens2"));
    Seconds(0.6); // the last idle pass
    EXPECT_FALSE(Playing("zoom_1\\z1_click_dog.xml"));
    EXPECT_TRUE(Playing("zoom_1\\z1_use_bone.xml"));
    // The lens can be picked as soon as the bone animation starts. It does not wait for that
    // animation to end.
    EXPECT_TRUE(HasPickable("z1_lens2"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z1_lens2"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bLensTaken);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_lens2"));
    // Taking the lens is the last thing to do in this zoom, so its opener goes away with it.
    EXPECT_FALSE(HasTarget("Target_zoom_1"));
}

TEST_F(Yard, ZoomTwoNeitherClosesNorOpensWhileTheLeavesCatchFire)
{
    Enter();
    ClearLeaves();
    Carry("inventory_lens2", "Lens");
    ASSERT_TRUE(Click("z2_Target_use_lens"));
    ASSERT_TRUE(Playing("zoom_2\\z2_use_lens.xml"));
    // The close request comes while the fire animation runs, so it must be dropped. The same call
    // a second later, with the animation over, does close the zoom.
    S().OnZoomClose(2);
    Seconds(0.1);
    EXPECT_TRUE(S().m_bZoom2);
    Seconds(1);
    EXPECT_FALSE(Playing("zoom_2\\z2_use_lens.xml"));
    S().OnZoomClose(2);
    Seconds(0.6);
    EXPECT_FALSE(S().m_bZoom2);

    // Opening waits for the fire the same way.
    ASSERT_TRUE(GameAnim::Play("screen\\screen_26\\zoom_2\\z2_use_lens.xml", nullptr, false));
    ASSERT_TRUE(Click("Target_zoom_2"));
    EXPECT_FALSE(S().m_bZoom2);
}

TEST_F(Yard, TheLensAndTheWireLeaveOnlyAtTheirLastUse)
{
    struct Case {
        const char* what;
        bool othersUsed;
    };
    for (const Case c : {Case{"first use here", false}, Case{"last use here", true}}) {
        SCOPED_TRACE(c.what);
        Enter();
        // The lens is shared with one other scene and the wire with two. With these flags false
        // the yard is not the last user and the item stays; with them true it is, and the item
        // goes.
        Scene<TScreen_29>(STATE_SCREEN_29).m_bLens2Used = c.othersUsed;
        Scene<TScreen_27>(STATE_SCREEN_27).m_bWireUsed = c.othersUsed;
        Scene<TScreen_28>(STATE_SCREEN_28).m_bWireUsed = c.othersUsed;
        ClearLeaves();
        Carry("inventory_lens2", "Lens");
        ASSERT_TRUE(Click("z2_Target_use_lens"));
        // The cursor is emptied in both cases. Only the inventory tells a first use from the last
        // one.
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_lens2"), !c.othersUsed);
        Seconds(1.2);
        ASSERT_TRUE(HasTarget("z2_Target_use_wire"));

        Carry("inventory_wire", "Wire");
        // The wire before the stick gives a line and changes nothing, so the wire can be tried
        // again once the stick is in.
        ASSERT_TRUE(Click("z2_Target_use_wire"));
        EXPECT_EQ(Line(), "I'd better put a stick in here before wiring it.");
        EXPECT_FALSE(S().m_bWireUsed);
        Carry("inventory_stick2", "Stick");
        ASSERT_TRUE(Click("z2_Target_use_wire"));
        EXPECT_TRUE(S().m_bStickUsed);
        Carry("inventory_wire", "Wire");
        ASSERT_TRUE(Click("z2_Target_use_wire"));
        EXPECT_TRUE(S().m_bWireUsed);
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_wire"), !c.othersUsed);
        // The spade appears on the click with the wire, in both cases, whoever else still needs
        // the wire.
        EXPECT_TRUE(HasPickable("z2_spade2"));
    }
}

TEST_F(Yard, TheBarKeyAndTheSpadeInEitherOrderCloseTheLeafZoomAndTheFireOpensTheSearch)
{
    Enter();
    ClearLeaves();
    // The way into the search stays hidden until the leaves have burnt, since m_bBurnPlayed is set
    // at the end of that animation.
    EXPECT_FALSE(Visible("Target_Screen_26_h1"));
    Carry("inventory_lens2", "Lens");
    ASSERT_TRUE(Click("z2_Target_use_lens"));
    Seconds(1.2);
    EXPECT_TRUE(S().m_bBurnPlayed);
    EXPECT_TRUE(HasTarget("Target_Screen_26_h1"));
    Carry("inventory_stick2", "Stick");
    ASSERT_TRUE(Click("z2_Target_use_wire"));
    Carry("inventory_wire", "Wire");
    ASSERT_TRUE(Click("z2_Target_use_wire"));
    Seconds(0.6);
    ASSERT_TRUE(Click("z2_spade2"));
    Seconds(1.5);
    // The spade alone must not close the zoom while the bar key is still lying there. The second
    // of the two closes it and removes its opener.
    EXPECT_TRUE(S().m_bZoom2);
    ASSERT_TRUE(Click("z2_bar_key"));
    Seconds(2);
    EXPECT_TRUE(S().m_bBarKeyTaken);
    EXPECT_FALSE(S().m_bZoom2);
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    EXPECT_TRUE(app->Inventory().HasItem("inventory_spade2"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(Yard, TheRockThenTheMagnetGiveTheKitchenDoorHandle)
{
    Enter();
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_rock"));
    Seconds(0.6);
    // Three tries on the same spot: with an empty cursor and with the wire it only answers with a
    // line, each a different one, and the magnet brings up the handle.
    ASSERT_TRUE(Click("z3_Target_use_magnet"));
    EXPECT_EQ(Line(), "I see something metallic, but the hole is too deep.");
    Carry("inventory_wire", "Wire");
    ASSERT_TRUE(Click("z3_Target_use_magnet"));
    EXPECT_EQ(Line(), "Nothing to hook. How could I hitch a round metal thing?");
    Carry("inventory_magnet", "Magnet");
    ASSERT_TRUE(Click("z3_Target_use_magnet"));
    Seconds(0.8);
    ASSERT_TRUE(Click("z3_kitchen_door-handle"));
    Seconds(2);
    EXPECT_TRUE(S().m_bKitchenDoorHandleTaken);
    EXPECT_FALSE(S().m_bZoom3);
    EXPECT_FALSE(HasTarget("Target_zoom_3"));
}

TEST_F(Yard, ASaveDuringTheKeysFallStillGivesTheWire)
{
    Enter();
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_bar_key_ani"));
    // The save is made 0.2 seconds into the fall, long before its end.
    Seconds(0.2);
    ASSERT_TRUE(Reload());
    Seconds(1.5);
    // The wire and the first leaf layer normally come when the key has fallen. After the load they
    // must still arrive, or the player would be stuck without them.
    EXPECT_TRUE(app->Inventory().HasItem("inventory_wire"));
    EXPECT_TRUE(HasTarget("z2_click1"));
    // The comparison covers names, number and order of the saved attributes, so adding, renaming
    // or moving a saved field breaks it on purpose and this list has to change along with the
    // record.
    const std::vector<std::string> expected = {
        "version", "m_bZoom1", "m_bZoom2", "m_bZoom3", "m_bMagnetUsed", "m_bKitchenDoorHandleTaken",
        "m_bRockClicked", "m_bBoneUsed", "m_bLensTaken", "m_bBarKeyAniClicked", "m_bClick1Removed",
        "m_bClick2Removed", "m_bClick3Removed", "m_bLensUsed", "m_bBarKeyTaken", "m_bStickUsed", "m_bWireUsed",
        "m_bSpadeTaken", "m_bBurnPlayed"};
    S().SaveState();
    EXPECT_EQ(AttributeNames(S().SavedRecord()), expected);
}

} // namespace
} // namespace gvtest
