// The clock tower: the rope, the faces counting as done from their second row, the lens and
// zoom 2's bells (the snap grid, the linked drag, the level test, the skip), and the record.
#include "scenes/clocktower/Screen_23.h"
#include "tests/scenes/SceneTest.h"

#include <algorithm>

namespace gvtest {
namespace {

// Exercises the clock tower from a new game, with the progress of the linked faces written
// straight into their scene before entry. The bells are springs: target is where a bell is sent,
// position is where it is now, and a drag or the skip changes targets while the frames move the
// positions after them. OpenBells calls Enter itself and takes a short way past the lens, so a
// bell test needs no other set-up. Winning depends on positions as well as targets, which is why
// some tests wait and others set both.
class ClockTower : public SceneTest {
protected:
    TScreen_23& S() { return Scene<TScreen_23>(STATE_SCREEN_23); }

    // facesState is the faces' m_iCurState: 0 is before the clock face is put in, 2 is the second
    // row, from which this scene treats them as done.
    void Enter(int facesState = 0)
    {
        NewGame(1);
        app->GetScene(STATE_SCREEN_23P1)->m_iCurState = facesState;
        SwitchTo(STATE_SCREEN_23);
        Seconds(0.8);
    }
    // Zoom 2 open with the bells shown, as after the lens.
    void OpenBells()
    {
        Enter(2);
        // The flag goes first and the end handler second, the order in which using the lens would
        // bring them about.
        S().m_bSSUsed = true;
        S().OnUseSSEnd();
        ASSERT_TRUE(Click("Target_zoom_2"));
        Seconds(1.5);
        ASSERT_TRUE(S().m_bZ2StartPlayed);
    }
    std::string Line() const { return app->HintWindow().Text(); }
    bool HasTarget(const std::string& name)
    {
        const auto& t = S().Targets();
        return std::any_of(t.begin(), t.end(), [&](const auto& o) { return o.widgetName == name; });
    }
    platform::Window* Win() { return static_cast<platform::Window*>(app->hwnd); }
};

TEST_F(ClockTower, TargetsSnapToTheGridHalvesGoingUp)
{
    // The grid has steps of 100 through -310, -210, -110, -10 and 90. A value halfway goes to the
    // higher step: -160 lies between -210 and -110 and gives -110, and 40 lies between -10 and 90
    // and gives 90.
    const std::pair<float, float> cases[] = {{95, 90}, {-160, -110}, {-260, -210}, {-310, -310}, {-111, -110}, {40, 90}};
    for (const auto& [target, snapped] : cases)
        EXPECT_EQ(TScreen_23::SnapBell(target), snapped) << target;
}

TEST_F(ClockTower, TheRopeOpensTheWayUpAndTheFacesCountAsDoneFromTheirSecondRow)
{
    Enter();
    ASSERT_TRUE(Click("Target_Screen_23_p1"));
    EXPECT_EQ(Line(), "Too high. How could I climb there?");
    ASSERT_TRUE(Click("Target_click_rope"));
    EXPECT_TRUE(S().m_bRopeClicked);
    EXPECT_FALSE(Visible("Target_SS"));

    // A second Enter starts another new game, so the rope clicked above has no part in what
    // follows.
    Enter(2);
    EXPECT_FALSE(Visible("Target_Screen_23_p1"));
    EXPECT_TRUE(Visible("Target_SS"));
    EXPECT_TRUE(S().IsSecondSightAvailable());
    EXPECT_TRUE(S().m_bBellsGoDownPlayed);
}

TEST_F(ClockTower, DraggingBellThreeUpMovesBellTwoDown)
{
    OpenBells();
    int x = 0, y = 0;
    ASSERT_TRUE(WidgetCentre(*app, "z2_bell3", x, y));
    MoveToWidget(*app, *ws, "z2_bell3");
    Frames(1);
    ws->OnMouseButton(Win(), platform::MouseButton::Left, true, ClientPointOf(*app, x, y));
    Frames(1);
    ASSERT_EQ(S().m_iDraggedBell, 3);
    MoveToLayoutPoint(*app, *ws, x, 430); // target -10
    Frames(1);
    ws->OnMouseButton(Win(), platform::MouseButton::Left, false, ClientPointOf(*app, x, 430));
    Frames(1);
    EXPECT_EQ(S().m_iDraggedBell, 0);
    // Bell n is m_vBells[n - 1]. Exact comparison works because released targets sit on the snap
    // grid, whose steps are whole numbers.
    EXPECT_EQ(S().m_vBells[2].target, -10.0f);
    EXPECT_EQ(S().m_vBells[1].target, -110.0f);
    EXPECT_EQ(S().m_vBells[0].target, -310.0f);
    EXPECT_EQ(S().m_vBells[3].target, -10.0f);
}

TEST_F(ClockTower, TheSkipLevelsTheBellsAndTheWinRunsOnce)
{
    OpenBells();
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    S().OnSkipBells();
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_FALSE(S().m_bZ2BellsPlayed) << "the bells still glide";
    // The skip only sends the bells to the level; the win waits until they arrive, and only then
    // come the journal task and the removal of the bells' targets.
    Seconds(2);
    EXPECT_TRUE(S().m_bZ2BellsPlayed);
    EXPECT_TRUE(app->HasJournalTask("task_loc_23_bells_code_7"));
    EXPECT_FALSE(HasTarget("z2_bell1"));
    Seconds(3);
    EXPECT_FALSE(S().m_bZoom2) << "closed for good at the bells' end";
    EXPECT_FALSE(HasTarget("Target_zoom_2"));
    EXPECT_TRUE(Visible("dome_open"));
}

TEST_F(ClockTower, ZoomTwoCannotCloseWhileTheBellsRing)
{
    OpenBells();
    // Setting position and target together leaves nothing to glide, so two frames are enough for
    // the scene to notice the level and start the win.
    for (hxSpring& b : S().m_vBells)
        b.position = b.target = TScreen_23::kLevel;
    Frames(2);
    ASSERT_TRUE(S().m_bZ2BellsPlayed);
    S().OnZoomClose(2);
    EXPECT_TRUE(S().m_bZoom2);
}

TEST_F(ClockTower, BellsStillMovingAreNotYetLevel)
{
    Enter();
    for (hxSpring& b : S().m_vBells) {
        b.target = TScreen_23::kLevel;
        // The targets are right in both halves, so only the distance decides: 3 away from the
        // level is too far, 2 away counts as arrived.
        b.position = TScreen_23::kLevel + 3;
    }
    EXPECT_FALSE(S().AreBellsLevel());
    for (hxSpring& b : S().m_vBells)
        b.position = TScreen_23::kLevel + 2;
    EXPECT_TRUE(S().AreBellsLevel());
    // A bell held by the mouse blocks the win even when all the positions fit, so the puzzle
    // cannot end in the middle of a drag.
    S().m_iDraggedBell = 1;
    EXPECT_FALSE(S().AreBellsLevel());
}

TEST_F(ClockTower, TheSkipChargeContinuesAfterTheZoomWasLeft)
{
    OpenBells();
    Seconds(3);
    S().OnZoomClose(2);
    Seconds(1);
    // Three seconds were spent in the zoom; a close that reset the charge would leave about one at
    // most.
    EXPECT_GE(S().m_fSkipPassedTime, 3.0f);
    SwitchTo(STATE_SCREEN_21);
    // A decimal point in the saved text shows that the time is written as a float and keeps its
    // fraction.
    EXPECT_NE(Saved("Screen_23State", "Screen_23State", "m_fSkipPassedTime").find('.'), std::string::npos);
    EXPECT_EQ(MissingData(), "");
}

} // namespace
} // namespace gvtest
