// The linked clock faces: the hand's angle from the mouse, the snap, the one-way links, the
// row test with its 0.1 margin, the rows one after the other, the skip and the return.
#include "scenes/clocktower/Screen_23P1.h"
#include "tests/scenes/SceneTest.h"

#include <cmath>

namespace gvtest {
namespace {

constexpr float kPi = 3.14159265358979f;

class ClockFaces : public SceneTest {
protected:
    TScreen_23P1& S() { return Scene<TScreen_23P1>(STATE_SCREEN_23P1); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_23P1);
        Seconds(1);
    }
    void PutFaceIn()
    {
        Carry("inventory_clock_face", "Clock Face");
        ASSERT_TRUE(Click("Target_use_clock_face"));
        Seconds(1.5);
        ASSERT_EQ(S().m_iCurState, 1);
    }
    platform::Window* Win() { return static_cast<platform::Window*>(app->hwnd); }
    // Presses on a hand's face at an offset from its centre, moves to another offset.
    void DragHand(int row, int hand, float fromDx, float fromDy, float toDx, float toDy)
    {
        const float cx = S().m_vCentre[row - 1][hand - 1][0], cy = S().m_vCentre[row - 1][hand - 1][1];
        MoveToLayoutPoint(*app, *ws, int(cx + fromDx), int(cy + fromDy));
        Frames(1);
        int wx = 0, wy = 0;
        WidgetCentre(*app, TScreen_23P1::HandWidget(row, hand), wx, wy);
        ws->OnMouseButton(Win(), platform::MouseButton::Left, true,
                          ClientPointOf(*app, wx + int(fromDx), wy + int(fromDy)));
        Frames(1);
        MoveToLayoutPoint(*app, *ws, int(cx + toDx), int(cy + toDy));
        Frames(1);
    }
    void Release()
    {
        ws->OnMouseButton(Win(), platform::MouseButton::Left, false, {0, 0});
        Frames(1);
    }
};

TEST_F(ClockFaces, AnglesSnapsAndLinks)
{
    EXPECT_FLOAT_EQ(TScreen_23P1::AngleTowards(50, 0), -kPi / 2) << "straight right is 3 o'clock";
    EXPECT_FLOAT_EQ(TScreen_23P1::AngleTowards(0, -50), -2 * kPi) << "straight up: 12 o'clock, one turn back";
    EXPECT_FLOAT_EQ(TScreen_23P1::SnapHand(0.3f), 0.0f);
    EXPECT_FLOAT_EQ(TScreen_23P1::SnapHand(0.8f), kPi / 2);
    EXPECT_FLOAT_EQ(TScreen_23P1::SnapHand(-0.3f), 2 * kPi);
    EXPECT_NEAR(TScreen_23P1::ReduceDelta(3 * kPi / 2), -kPi / 2, 1e-5);
    EXPECT_TRUE(TScreen_23P1::Turns(1, 1, 2));
    EXPECT_FALSE(TScreen_23P1::Turns(1, 1, 4));
    EXPECT_TRUE(TScreen_23P1::Turns(1, 2, 4)) << "the links are one-way";
    EXPECT_FALSE(TScreen_23P1::Turns(4, 1, 2));
    EXPECT_FALSE(TScreen_23P1::Turns(1, 1, 0));
}

TEST_F(ClockFaces, RowOneHandOneTurnedAQuarterClockwiseTurnsHandsTwoAndThree)
{
    Enter();
    EXPECT_FALSE(app->HintManager().IsSkipMode()) << "no skip before the face is in";
    PutFaceIn();
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // Hand 1 points at 9 o'clock (pi/2); grabbed there and moved to 12 o'clock: -pi/2.
    DragHand(1, 1, -40, 0, 0, -40);
    EXPECT_EQ(S().m_iDraggedHand, 1);
    EXPECT_NEAR(S().m_fRotate[0][0], -2 * kPi, 1e-4) << "12 o'clock, unreduced";
    EXPECT_NEAR(S().m_fRotate[0][1], -kPi, 1e-4);
    EXPECT_NEAR(S().m_fRotate[0][2], -kPi, 1e-4);
    EXPECT_NEAR(S().m_fRotate[0][3], kPi, 1e-4) << "hand 4 stays";
    Release();
    EXPECT_EQ(S().m_iDraggedHand, 0);
    EXPECT_NEAR(S().m_fRotate[0][0], 0.0f, 1e-4) << "the snap reduces to one turn";
    EXPECT_NEAR(S().m_fRotate[0][1], kPi, 1e-4);
}

TEST_F(ClockFaces, ARowIsSolvedDuringTheDragWithinPointOne)
{
    Enter();
    PutFaceIn();
    S().m_fRotate[0][1] = 0.1f;
    S().m_fRotate[0][2] = -0.1f;
    S().m_fRotate[0][3] = 2 * kPi;
    // Hand 1 dragged straight up: 0; its links turn 2 and 3 by the same delta.
    S().m_fRotate[0][0] = 0.0f;
    S().m_fRotate[0][1] = 0.1f;
    EXPECT_TRUE(S().IsRowSolved());
    S().m_fRotate[0][1] = 0.11f;
    EXPECT_FALSE(S().IsRowSolved());
    S().m_fRotate[0][0] = -0.05f;
    S().m_fRotate[0][1] = 0.05f;
    S().m_fRotate[0][2] = -0.1f;
    DragHand(1, 4, 0, -40, 0, -40);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_23_p1\\level_2.xml"));
    Seconds(1.5);
    EXPECT_EQ(S().m_iCurState, 2);
    Release();
}

TEST_F(ClockFaces, TheSkipInRowOneFinishesAndReturnsAfterTheLastAnimation)
{
    Enter();
    PutFaceIn();
    S().OnSkip();
    EXPECT_EQ(S().m_iCurState, 3);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Seconds(1.2);
    EXPECT_EQ(S().m_iCurState, 4);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_23P1);
    Seconds(2);
    EXPECT_EQ(app->State(), STATE_SCREEN_23);
}

// A skip while a row's level animation still runs: that older animation's end must not
// finish the puzzle; the finish comes with the end of "level_4", which the skip starts.
TEST_F(ClockFaces, TheSkipDuringALevelAnimationFinishesAtTheEndOfTheLastOne)
{
    Enter();
    PutFaceIn();
    for (float& angle : S().m_fRotate[0])
        angle = 0.0f;
    S().m_fRotate[0][3] = 2 * kPi;
    DragHand(1, 4, 0, -40, 0, -40); // hand 4 to 12: the row is solved, "level_2" plays
    Release();
    ASSERT_TRUE(GameAnim::IsPlaying("screen\\screen_23_p1\\level_2.xml"));
    Seconds(0.5);
    S().OnSkip();
    EXPECT_FALSE(GameAnim::IsPlaying("screen\\screen_23_p1\\level_2.xml"));
    Seconds(0.7); // past the end "level_2" had, before the end of "level_4"
    EXPECT_EQ(S().m_iCurState, 3);
    EXPECT_TRUE(GameAnim::IsPlaying("screen\\screen_23_p1\\level_4.xml"));
    Seconds(0.5);
    EXPECT_EQ(S().m_iCurState, TScreen_23P1::kFinished);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_23P1) << "the return comes 2 s after the last animation";
    Seconds(1.5); // the return and its fade-out
    EXPECT_EQ(app->State(), STATE_SCREEN_23);
}

TEST_F(ClockFaces, TheAnglesComeBackFromTheSaveAndTheBackControlOnlyInRowOne)
{
    Enter();
    EXPECT_FALSE(S().CanGoBack());
    PutFaceIn();
    EXPECT_TRUE(S().CanGoBack());
    S().m_fRotate[2][3] = 7.25f;
    ASSERT_TRUE(Click("Target_Back"));
    Seconds(1.5);
    EXPECT_EQ(Saved("SCREEN_23P1_State", "Screen_23P1", "m_fRotate23"), "7.250000");
    ASSERT_TRUE(Reload());
    EXPECT_FLOAT_EQ(S().m_fRotate[2][3], 7.25f);
    EXPECT_EQ(S().m_iCurState, 1);
    EXPECT_EQ(MissingData(), "");
}

// The return is not saved: a game saved in the 2 s before it leaves again on entry.
TEST_F(ClockFaces, AFinishedPuzzleEnteredFromASaveReturnsToTheTower)
{
    Enter();
    S().m_iCurState = TScreen_23P1::kFinished;
    ASSERT_TRUE(Reload());
    ASSERT_EQ(app->State(), STATE_SCREEN_23P1);
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_23);
}

} // namespace
} // namespace gvtest
