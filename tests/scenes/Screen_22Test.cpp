// The dark workshop: the dark spots until the hammer, the light, the tools shared with the
// street, the workbench's strands, the sacking's drag with its clamp, the glue animation that
// keeps zoom 2 open, and the pieces' places through a save.
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_22.h"
#include "scenes/clocktower/Screen_24.h"
#include "tests/scenes/TownSceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Plays the workshop through clicks, drags and carried items, and reads the outcome from the
// scene's flags, its targets, the inventory and the hint text. Each test builds its own new game
// through Enter, either dark or already lit. Where a rule depends on another scene, the test
// writes that scene's flag directly instead of playing it. The waits between steps let an
// animation or an item's pick-up finish, since the next click or check relies on its result.
class Workshop : public TownSceneTest<TScreen_22, STATE_SCREEN_22> {
protected:
    void Enter(bool lit = false)
    {
        NewGame(1);
        // The flag is set between the new game and the switch, so the scene is entered with its
        // light already decided; setting it after the switch would miss whatever the entry derives
        // from it.
        S().m_bHammer2Used = lit;
        SwitchTo(STATE_SCREEN_22);
        Seconds(0.8);
    }
    // Unwraps the app's window handle for the drag test, which sends button events straight to ws
    // because it has to hold the button down between two moves.
    platform::Window* Win() { return static_cast<platform::Window*>(app->hwnd); }
};

TEST_F(Workshop, InTheDarkOnlyTheWindowOpensAndTheHammerBringsTheLight)
{
    Enter();
    EXPECT_FALSE(Visible("Target_zoom_2"));
    EXPECT_FALSE(Visible("Target_zoom_3"));
    EXPECT_FALSE(Visible("Particle_zoom_2"));
    // In the dark this spot answers with a line; the two zoom targets checked above become visible
    // only after the hammer.
    ASSERT_TRUE(Click("dark_zoom_2"));
    EXPECT_EQ(Line(), "Too dark, I'd better open the window  - some light and fresh air won't hurt this place.");

    OpenZoom(1);
    Use("inventory_hack-saw", "Hack Saw", "z1_Target_use_hack-saw", 1);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_hack-saw")) << "the street still needs it";
    ASSERT_TRUE(Click("z1_metal_pin"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bZoom1) << "the pin before the hammer leaves zoom 1 open";
    Use("inventory_hammer2", "Hammer", "z1_Target_use_hammer2", 3);
    EXPECT_TRUE(S().m_bHammer2Used);
    EXPECT_FALSE(S().m_bZoom1) << "closed for good at the hammer's end";
    EXPECT_TRUE(Visible("Target_zoom_2"));
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\Screen_22\\loop_light.xml"));
}

// Counterpart of the saw check in the test above: there the street's flag was unset and the saw
// stayed, here it is set and the same use removes the saw.
TEST_F(Workshop, TheHackSawLeavesWhenTheStreetUsedItToo)
{
    Enter();
    Scene<TScreen_20>(STATE_SCREEN_20).m_bHackSawUsed = true;
    OpenZoom(1);
    Use("inventory_hack-saw", "Hack Saw", "z1_Target_use_hack-saw", 1);
    EXPECT_FALSE(app->Inventory().HasItem("inventory_hack-saw"));
}

// The mouse goes to (900, 100), outside the sacking's box, and is clamped to (780, 140). The piece
// must land at that point plus the offset it was grabbed with, so it neither leaves the box nor
// jumps to centre itself on the mouse.
TEST_F(Workshop, APieceDraggedOutsideTheBoxKeepsItsGrabOffsetToTheClampedMouse)
{
    Enter(true);
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_sieve"));
    Seconds(1.5);
    Use("inventory_scissors2", "Scissors", "z3_Target_use_scissors2", 1);
    ASSERT_TRUE(Click("z3_Target_click_sacking"));
    EXPECT_TRUE(HasTarget("z3_u_1"));
    // The sixth piece has a stored place, m_vSacking[5], but no target, so it cannot be dragged.
    EXPECT_FALSE(HasTarget("z3_u_6"));
    hxWidget* piece = Widget("z3_u_2");
    ASSERT_NE(piece, nullptr);
    int wx = 0, wy = 0;
    ASSERT_TRUE(WidgetCentre(*app, "z3_u_2", wx, wy));
    MoveToWidget(*app, *ws, "z3_u_2");
    Frames(1);
    ws->OnMouseButton(Win(), platform::MouseButton::Left, true, ClientPointOf(*app, wx, wy));
    Frames(1);
    // Pieces are numbered from 1 and 0 means that none is held, so piece 2 keeps its place in
    // m_vSacking[1].
    ASSERT_EQ(S().m_iDraggedPiece, 2);
    // Read after the press, which fixes the offset, and before the move, so the expected place is
    // worked out from the grab itself.
    const float ox = S().m_vGrabOffset[0], oy = S().m_vGrabOffset[1];
    MoveToLayoutPoint(*app, *ws, 900, 100);
    Frames(1);
    EXPECT_FLOAT_EQ(S().m_vSacking[1][0], 780 + ox);
    EXPECT_FLOAT_EQ(S().m_vSacking[1][1], 140 + oy);
    // The widget has to follow the stored place within the same frame, not only once the button is
    // released.
    EXPECT_FLOAT_EQ(piece->GetPropertyFloatByName("Left"), 780 + ox);
    ws->OnMouseButton(Win(), platform::MouseButton::Left, false, ClientPointOf(*app, wx, wy));
    Frames(1);
    EXPECT_EQ(S().m_iDraggedPiece, 0);
}

// A player who takes the hint: once the sacking is clicked the hint points at the gunpowder
// among the pieces, and a click where its sparkle lands takes it (the pieces hide only its
// edges: a click on a piece starts a drag, and the hint names no drag).
TEST_F(Workshop, TheGunpowdersHintLandsWhereAClickTakesIt)
{
    Enter(true);
    OpenZoom(3);
    ASSERT_TRUE(Click("z3_sieve"));
    Seconds(1.5);
    Use("inventory_scissors2", "Scissors", "z3_Target_use_scissors2", 1);
    ASSERT_TRUE(Click("z3_Target_click_sacking"));
    Seconds(1);
    const auto point = HintSparklePoint();
    ASSERT_GE(point.first, 0);
    ClickAtLayout(point);
    EXPECT_TRUE(S().m_bGunpowderTaken);
}

TEST_F(Workshop, PiecePlacesComeBackAsFloats)
{
    Enter(true);
    // Both values have a fraction that binary floats hold exactly, so a save that rounded to whole
    // pixels would show up and text conversion adds no error of its own.
    S().m_vSacking[0][0] = 300.75f;
    S().m_vSacking[5][1] = 412.5f;
    SwitchTo(STATE_SCREEN_24);
    // Leaving for another scene has written the record, so the text can be read here before the
    // reload.
    EXPECT_EQ(Saved("Screen_22State", "Screen_22State", "m_vSackingPx0"), "300.750000");
    ASSERT_TRUE(Reload());
    SwitchTo(STATE_SCREEN_22);
    EXPECT_FLOAT_EQ(S().m_vSacking[0][0], 300.75f);
    EXPECT_FLOAT_EQ(S().m_vSacking[5][1], 412.5f);
    // Only the first six characters are compared, which leaves out however many trailing zeros the
    // property prints.
    EXPECT_EQ(Prop("z3_u_1", "Left").substr(0, 6), "300.75");
}

TEST_F(Workshop, ClosingZoomTwoIsRefusedWhileTheGlueRuns)
{
    Enter(true);
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_tape_stripe_ani"));
    Seconds(1.5);
    EXPECT_TRUE(S().m_bTapeStripeFallPlayed);
    EXPECT_EQ(Line(), "This tape stripe hanged to catch flyes but it totally dryed up without glue.");
    ASSERT_TRUE(Click("z2_brush_glue"));
    ASSERT_TRUE(Click("z2_Target_use_brush_glue"));
    EXPECT_TRUE(S().m_bBrushGlueUsed);
    // Both ways of closing are tried, the close handler and a direct ShowZoom, because the running
    // glue has to hold the zoom open against either.
    S().OnZoomClose(2);
    S().ShowZoom(2, false, false);
    EXPECT_TRUE(S().m_bZoom2);
    Seconds(2);
    ASSERT_TRUE(Click("z2_duct_tape2"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_duct_tape2"));
    // The same call that was refused above now works, as the glue animation has ended and the tape
    // is taken.
    S().OnZoomClose(2);
    Seconds(1);
    EXPECT_FALSE(S().m_bZoom2);
}

TEST_F(Workshop, TheBrushBeforeTheStripeFellDoesNothing)
{
    Enter(true);
    OpenZoom(2);
    // Adding the target by hand lets the click reach the handler, so the refusal comes from the
    // stripe not having fallen and not from an absent target.
    S().AddTargetObject("z2_Target_use_brush_glue", TChapterScene::kCursorUse);
    ASSERT_TRUE(Click("z2_brush_glue"));
    ASSERT_TRUE(Click("z2_Target_use_brush_glue"));
    EXPECT_FALSE(S().m_bBrushGlueUsed);
}

TEST_F(Workshop, TheDrillMakesTheFlutePipeOnlyFromTheLaidReedPipe)
{
    Enter(true);
    // Marks the pipe as taken at the riverside, the state a played game would be in when the pipe
    // is brought here.
    Scene<TScreen_24>(STATE_SCREEN_24).m_bReedPipeTaken = true;
    OpenZoom(2);
    ASSERT_TRUE(Click("z2_Target_use_reed_pipe"));
    EXPECT_EQ(Line(), "This workbench is so dusty, but here I have all the instruments to make holes in reed pipe.");
    ASSERT_TRUE(Click("z2_hand-screw"));
    EXPECT_EQ(Carried(), TScreen_22::kDrill);
    // One target serves three cases: the bare hand and the drill without a pipe each get their own
    // line, and only the drill after the pipe is laid does the work.
    ASSERT_TRUE(Click("z2_Target_use_reed_pipe"));
    EXPECT_EQ(Line(), "I may make holes in reed pipe with this hand drill.");
    Seconds(0.5);
    Use("inventory_reed_pipe", "Reed Pipe", "z2_Target_use_reed_pipe", 1);
    // The drill is picked up afresh, since the reed pipe was the last item in hand.
    ASSERT_TRUE(Click("z2_hand-screw"));
    ASSERT_TRUE(Click("z2_Target_use_reed_pipe"));
    EXPECT_TRUE(S().m_bDrelUsed);
    EXPECT_EQ(Carried(), "");
    Seconds(1);
    ASSERT_TRUE(Click("z2_flute_pipe"));
    Seconds(1.5);
    EXPECT_TRUE(app->Inventory().HasItem("inventory_flute_pipe"));
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
