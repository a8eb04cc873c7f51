// The street before the salon: the first visit's letter, the thorn bush in the mini frame,
// the advertisement case in either order, the shared glove and wire, the doors to the bar
// and the salon.
#include "game/GameAnim.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_27.h"
#include "scenes/salon/Screen_28.h"
#include "scenes/salon/Screen_29.h"
#include "tests/scenes/SalonSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// The tests enter the street in a new game and play its five zooms, one of which uses the small
// frame. Items are carried to use spots, and the flags, widget properties and inventory show what
// came of it. The glove is shared with the bar, the wire with the yard and the bridge, so those
// scenes' flags are set before the item is used. Several zooms close for good on their last step,
// and the order in which that step is reached is varied where the player has a choice.
class SalonStreet : public SalonSceneTest {
protected:
    TScreen_28& S() { return Scene<TScreen_28>(STATE_SCREEN_28); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_28);
        Seconds(0.8);
    }
    bool LetterPlaying() { return GameAnim::IsPlaying("screen\\screen_28\\black_widow_letter_ani.xml"); }
};

TEST_F(SalonStreet, TheLetterPlaysOnTheFirstEntryOnlyAndNotAfterALoad)
{
    Enter();
    EXPECT_TRUE(LetterPlaying());
    // The state moves to 1 as the letter starts, not at its end, and later entries find it there.
    EXPECT_EQ(S().m_iCurState, 1);
    Seconds(1.2);
    EXPECT_EQ(Line(), "Hmm... I won't be surprised if this woman is the poisoness wife a man from train told us about. "
                      "Let's find out, but subtly.");
    // Two ways of coming back are tried, by walking in from the bridge and by loading a save.
    // Neither may show the letter again.
    SwitchTo(STATE_SCREEN_27);
    Seconds(0.5);
    SwitchTo(STATE_SCREEN_28);
    Seconds(0.8);
    EXPECT_FALSE(LetterPlaying());
    ASSERT_TRUE(Reload());
    Seconds(0.8);
    EXPECT_EQ(app->State(), STATE_SCREEN_28);
    EXPECT_FALSE(LetterPlaying());
}

TEST_F(SalonStreet, TheThornBushOpensInTheMiniFrameOnLayerEleven)
{
    Enter();
    OpenZoom(2);
    EXPECT_TRUE(S().m_bZoom2);
    // The bush's widgets sit one layer higher than those of the zoom in the ordinary frame, whose
    // post box spot is on 10.
    EXPECT_EQ(Prop("z2_Target_use_glove2", "Layer"), "11");
    EXPECT_EQ(Prop("z1_Target_use_post_box_key", "Layer"), "10");
    EXPECT_TRUE(Visible("global_minizoom_frame"));
    EXPECT_FALSE(Visible("global_zoom_frame2"));
    ASSERT_TRUE(Click("z2_Target_use_glove2"));
    EXPECT_EQ(Line(), "There is something behind this sharp thorns. But I cant move them aside with bare hands.");
    // The small frame has its own close field, which must clear the same zoom flag as closing any
    // other zoom.
    ASSERT_TRUE(Click("global_minizoom_close_field"));
    Seconds(0.6);
    EXPECT_FALSE(S().m_bZoom2);
}

TEST_F(SalonStreet, TheGloveStaysUntilTheBarHasUsedItAndTheBushGivesBoneThenCrystal)
{
    for (bool barUsed : {false, true}) {
        SCOPED_TRACE(barUsed);
        Enter();
        // The bar is the glove's other user. If it has used the glove already, the bush is the
        // last use and takes it away; otherwise the glove returns from the cursor to the
        // inventory.
        Scene<TScreen_29>(STATE_SCREEN_29).m_bGloveUsed = barUsed;
        OpenZoom(2);
        Carry("inventory_glove2", "Glove");
        ASSERT_TRUE(Click("z2_Target_use_glove2"));
        EXPECT_TRUE(S().m_bGlove2Used);
        EXPECT_EQ(Carried(), "");
        EXPECT_EQ(app->Inventory().HasItem("inventory_glove2"), !barUsed);
        Seconds(0.6);
        // The spade's spot exists but ignores clicks while the bone lies on it. This fixes the
        // order: glove, bone, spade, crystal.
        EXPECT_EQ(Prop("z2_Target_use_spade2", "IgnoreMouseClicks"), "1");
        ASSERT_TRUE(Click("z2_bone"));
        Seconds(1.5);
        Carry("inventory_spade2", "Spade");
        ASSERT_TRUE(Click("z2_Target_use_spade2"));
        Seconds(0.6);
        ASSERT_TRUE(Click("z2_crystal_2"));
        Seconds(2);
        EXPECT_TRUE(S().m_bCrystalTaken);
        EXPECT_FALSE(S().m_bZoom2);
        // The crystal is the last thing behind the bush, so taking it closes the zoom and removes
        // the opener.
        EXPECT_FALSE(HasTarget("Target_zoom_2"));
    }
}

TEST_F(SalonStreet, TheCaseClosesOnTheSecondOfGloveAndFifthPageInEitherOrder)
{
    for (bool gloveFirst : {true, false}) {
        SCOPED_TRACE(gloveFirst);
        Enter();
        // The other two uses of the wire are marked as done, which makes the one in this case the
        // last.
        Scene<TScreen_26>(STATE_SCREEN_26).m_bWireUsed = true;
        Scene<TScreen_27>(STATE_SCREEN_27).m_bWireUsed = true;
        OpenZoom(3);
        Carry("inventory_wire", "Wire");
        ASSERT_TRUE(Click("z3_Target_use_wire"));
        EXPECT_FALSE(app->Inventory().HasItem("inventory_wire")); // its third use
        Seconds(0.6);
        ASSERT_TRUE(Click(gloveFirst ? "z3_glove2" : "z3_p5"));
        Seconds(1.5);
        // After the first of the two pickups the zoom must stay open and keep its opener, or the
        // second item could not be reached.
        EXPECT_TRUE(S().m_bZoom3);
        EXPECT_TRUE(HasTarget("Target_zoom_3"));
        ASSERT_TRUE(Click(gloveFirst ? "z3_p5" : "z3_glove2"));
        Seconds(2);
        EXPECT_FALSE(S().m_bZoom3);
        EXPECT_FALSE(HasTarget("Target_zoom_3"));
        EXPECT_TRUE(app->Inventory().HasItem("inventory_glove2"));
    }
}

TEST_F(SalonStreet, TheSideDoorWaitsForTheStickAndTheSalonDoorForTheString)
{
    Enter();
    OpenZoom(4);
    // The lock is covered until the stick is taken; the property then turns from 1 to 0 and the
    // key can be used.
    EXPECT_EQ(Prop("z4_Target_use_key", "IgnoreMouseClicks"), "1");
    ASSERT_TRUE(Click("z4_stick"));
    Seconds(1.5);
    EXPECT_EQ(Prop("z4_Target_use_key", "IgnoreMouseClicks"), "0");
    Carry("inventory_bar_key", "Bar Key");
    ASSERT_TRUE(Click("z4_Target_use_key"));
    // Carrying the key to the lock only puts it in. A second click, on the key itself, opens the
    // door, closes the zoom and shows the way to the bar.
    ASSERT_TRUE(Click("z4_key_01"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom4);
    EXPECT_TRUE(Visible("Target_Screen_29"));

    OpenZoom(5);
    ASSERT_TRUE(Click("z5_Target_click_bell"));
    ASSERT_TRUE(Click("z5_Target_use_string"));
    EXPECT_EQ(Line(), "I'd better fix it till nobody noticed. If I want to enter the salon. Maybe, stringing up this "
                      "handle will help.");
    Carry("inventory_string", "String");
    // The string is used on this click, yet the spot stays, because the same spot then takes a
    // bare click that opens the salon door.
    ASSERT_TRUE(Click("z5_Target_use_string"));
    EXPECT_TRUE(HasTarget("z5_Target_use_string"));
    ASSERT_TRUE(Click("z5_Target_use_string"));
    Seconds(2);
    EXPECT_TRUE(S().m_bDoorOpenClicked);
    EXPECT_TRUE(Visible("Target_Screen_30"));
    EXPECT_EQ(MissingData(), "");
}

TEST_F(SalonStreet, TheKnifeKeepsThePostBoxOpenAndFreesTheString)
{
    Enter();
    OpenZoom(1);
    Carry("inventory_post_box_key", "Post Box Key");
    // The same spot is clicked twice: first to put the key in, then to turn it.
    ASSERT_TRUE(Click("z1_Target_use_post_box_key"));
    ASSERT_TRUE(Click("z1_Target_use_post_box_key"));
    // The letter takes two clicks on two widgets, and reading it is what adds the journal task.
    ASSERT_TRUE(Click("z1_letter_convert"));
    ASSERT_TRUE(Click("z1_letter"));
    EXPECT_TRUE(app->HasJournalTask("task_loc_28_letter_text"));
    ASSERT_TRUE(Click("z1_Target_use_manicure_knife"));
    // The close request comes right after the knife's click and must be refused, because the
    // string is still on its way to the inventory.
    S().OnZoomClose(1);
    EXPECT_TRUE(S().m_bZoom1);
    Seconds(2);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_string"));
    ASSERT_TRUE(Click("z1_relief_part"));
    Seconds(2);
    // With the string already taken, the relief part is the last item in the post box, so the zoom
    // closes.
    EXPECT_FALSE(S().m_bZoom1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_relief_part"));
}

// A player who takes the hint: once the box is open the hint points at the knife's spot, which
// the letter lies on; the first click there reads the letter (which opens the spot), the next
// takes the spot, also after a restart in between.
TEST_F(SalonStreet, TheKnifeHintReadsTheLetterThenTakesTheSpot)
{
    Enter();
    OpenZoom(1);
    Carry("inventory_post_box_key", "Post Box Key");
    ASSERT_TRUE(Click("z1_Target_use_post_box_key"));
    ASSERT_TRUE(Click("z1_Target_use_post_box_key"));
    ASSERT_TRUE(S().m_bPostBoxKeyClicked);
    Seconds(1);
    // The place of the hint is kept so that the same point can be clicked twice, before and after
    // the restart.
    const auto point = HintSparklePoint();
    ASSERT_GE(point.first, 0);
    // The click goes to a point, not to a named widget, so whatever lies on top there receives it,
    // just as for a player.
    ClickAtLayout(point);
    EXPECT_TRUE(S().m_bLetterClicked);
    // One click must not do both: it reads the letter and leaves the knife for the next one.
    EXPECT_FALSE(S().m_bManicureKnifeUsed);
    Seconds(1);
    ASSERT_TRUE(Restart());
    Seconds(1);
    ASSERT_TRUE(S().m_bZoom1);
    // The hint must not move once the letter is read, and the zoom and the read letter must have
    // survived the restart.
    EXPECT_EQ(HintSparklePoint(), point);
    ClickAtLayout(point);
    EXPECT_TRUE(S().m_bManicureKnifeUsed) << "the read letter lets the click through to the knife's spot";
}

// The street's openers lie beside the frames: a click on one while a zoom is open closes that
// zoom (the close field around the frame), the next opens the other, and a save reopens the
// zoom on screen, from either frame.
TEST_F(SalonStreet, AZoomOpenedOverAnotherReplacesItAndASaveReopensIt)
{
    struct Case {
        int first;
        const char* firstItem;
    };
    // Zoom 2 opens in the small frame and zoom 1 in the ordinary one, so both kinds of frame are
    // tried as the zoom that gets replaced.
    for (const Case& c : {Case{2, "z2_Target_use_glove2"}, Case{1, "z1_Target_use_post_box_key"}}) {
        SCOPED_TRACE(c.first);
        Enter();
        int ox = 0, oy = 0;
        // The opener's centre is taken while no zoom is open, as client coordinates for the raw
        // click below.
        ASSERT_TRUE(WidgetCentre(*app, "Target_zoom_4", ox, oy));
        OpenZoom(c.first);
        EXPECT_TRUE(Visible(c.firstItem));
        // A click by name would aim at the opener. This one goes to the screen position and is
        // caught by the close field lying over it.
        ClickAtClient(ox, oy);
        Seconds(0.6);
        EXPECT_FALSE(S().m_bZoom1 || S().m_bZoom2) << "a click beside the open zoom left it open";
        EXPECT_FALSE(S().m_bZoom4) << "the opener beside the open zoom answered";
        OpenZoom(4);
        EXPECT_FALSE(S().m_bZoom1 || S().m_bZoom2);
        EXPECT_TRUE(S().m_bZoom4);
        // Checking the flags is not enough: widgets of the first zoom or its small frame could
        // stay on screen under the new one.
        EXPECT_FALSE(Visible(c.firstItem));
        EXPECT_TRUE(Visible("z4_stick"));
        EXPECT_FALSE(Visible("global_minizoom_frame"));
        // The save is made with zoom 4 open after another one had been open. The load must bring
        // back zoom 4 in the ordinary frame and nothing of the earlier zoom.
        ASSERT_TRUE(Reload());
        Seconds(0.8);
        EXPECT_TRUE(S().m_bZoom4);
        EXPECT_FALSE(S().m_bZoom1 || S().m_bZoom2);
        EXPECT_TRUE(Visible("z4_stick"));
        EXPECT_FALSE(Visible(c.firstItem));
        EXPECT_TRUE(Visible("global_zoom_frame2"));
    }
}

} // namespace
} // namespace gvtest
