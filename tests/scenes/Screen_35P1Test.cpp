// The rings of the protective circle: the start board, the drag with its gears and limits,
// the snap to whole slots, clicks that select and exchange, the win, the skip and the
// return, and boards a save may hold.
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_35P1.h"
#include "tests/scenes/SceneTest.h"

#include <cmath>

namespace gvtest {
namespace {

constexpr float kDeg = 0.017453292f;
constexpr int kBandMiddle[3] = {860, 1020, 1200};

class CircleRings : public SceneTest {
protected:
    TScreen_35P1& S() { return Scene<TScreen_35P1>(STATE_SCREEN_35P1); }

    void Enter()
    {
        NewGame(1);
        SwitchTo(STATE_SCREEN_35P1);
        Seconds(1);
    }
    // A layout point on ring r, at a direction from the centre in degrees (90: below it).
    static void PointOn(int ring, float degrees, int& x, int& y)
    {
        x = int(std::lround(TScreen_35P1::kCentreX + kBandMiddle[ring] * std::cos(degrees * kDeg)));
        y = int(std::lround(TScreen_35P1::kCentreY + kBandMiddle[ring] * std::sin(degrees * kDeg)));
    }
    void Button(int x, int y, bool down)
    {
        hxManager* m = hxManager::Get();
        const int margin = m ? m->GetScreenMarginX() : 0;
        const platform::Point p = ClientPointOf(*app, x + margin, y);
        auto* win = static_cast<platform::Window*>(app->hwnd);
        ws->OnMouseMove(win, p);
        Frames(1);
        ws->OnMouseButton(win, platform::MouseButton::Left, down, p);
        Frames(1);
    }
    // Press on ring r at one direction, move in steps to another, release there.
    void Drag(int ring, float from, float to)
    {
        int x = 0, y = 0;
        PointOn(ring, from, x, y);
        Button(x, y, true);
        for (int step = 1; step <= 5; ++step) {
            PointOn(ring, from + (to - from) * float(step) / 5.0f, x, y);
            MoveToLayoutPoint(*app, *ws, x, y);
            Frames(1);
        }
        Button(x, y, false);
    }
    // A click on ring r at the slot where a segment of value v stands now.
    void ClickSlot(int ring, int value)
    {
        const float angle = S().m_fAngle[ring] / kDeg;
        const float direction = 180.0f - angle - float(value + 9) * 10.0f;
        int x = 0, y = 0;
        PointOn(ring, direction, x, y);
        Button(x, y, true);
        Button(x, y, false);
    }
    float Degrees(int ring) { return S().m_fAngle[ring] / kDeg; }
    // The slot segment 6 stands in.
    int SpecialSlot(int ring) { return S().Value(ring, TScreen_35P1::kSpecialSegment) + 8; }
};

TEST_F(CircleRings, AtTheStartTheSpecialSegmentsStandInSlotsZeroFifteenAndTenNoneAligned)
{
    Enter();
    EXPECT_EQ(SpecialSlot(0), 0);
    EXPECT_EQ(SpecialSlot(1), 15);
    EXPECT_EQ(SpecialSlot(2), 10);
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(S().IsAligned(r)) << r;
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(),
              "I need to make a breach in a protective circle to stop the villian and save Olivia.");
    EXPECT_EQ(MissingData(), "");
}

TEST_F(CircleRings, DraggingRingOneTurnsTheOthersTheOtherWayAndReleasesSnapToWholeSlots)
{
    const struct {
        float drag, snapped;
    } cases[] = {{20, 20}, {14, 10}, {16, 20}, {-16, -20}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drag);
        Enter();
        // Turning the ring by +t moves the pointer to a smaller direction.
        Drag(1, 90.0f, 90.0f - c.drag);
        EXPECT_NEAR(Degrees(1), c.snapped, 0.01f);
        EXPECT_NEAR(Degrees(0), -c.snapped, 0.01f);
        EXPECT_NEAR(Degrees(2), -c.snapped, 0.01f);
        EXPECT_EQ(S().DraggedRing(), -1);
    }
}

TEST_F(CircleRings, TheDraggedRingStopsAtFiftyDegreesTheOthersDoNot)
{
    Enter();
    int x = 0, y = 0;
    PointOn(0, 120.0f, x, y);
    Button(x, y, true);
    PointOn(0, 60.0f, x, y);
    MoveToLayoutPoint(*app, *ws, x, y);
    Frames(2);
    EXPECT_NEAR(S().m_fAngle[0], TScreen_35P1::kMaxDragAngle, 1e-4f);
    EXPECT_NEAR(S().m_fAngle[1], -TScreen_35P1::kMaxDragAngle, 1e-4f);
    Button(x, y, false);
    EXPECT_NEAR(Degrees(0), 50.0f, 0.01f);
    EXPECT_NEAR(Degrees(2), 50.0f, 0.01f);
}

TEST_F(CircleRings, TwoClicksInOneRingExchangeAcrossRingsNothing)
{
    Enter();
    // Ring 2: its special segment (slot 10) and the segment straight below (slot 8).
    ClickSlot(2, 2);
    EXPECT_EQ(S().SelectedRing(), 2);
    EXPECT_EQ(S().SelectedSegment(), TScreen_35P1::kSpecialSegment);
    EXPECT_EQ(Prop("3_07", "Color"), "0xffff00e4");
    ClickSlot(2, 0);
    EXPECT_EQ(S().SelectedRing(), -1);
    EXPECT_EQ(SpecialSlot(2), 8);
    EXPECT_EQ(S().Value(2, 8), 2) << "the two segments traded slots";
    EXPECT_TRUE(S().IsAligned(2));
    EXPECT_EQ(Prop("3_07", "Color"), "0xffffffff");
    // Ring 1 then ring 0: nothing changes, the selection is gone.
    ClickSlot(1, 0);
    EXPECT_EQ(S().SelectedRing(), 1);
    const int before = S().Value(0, 8);
    ClickSlot(0, 0);
    EXPECT_EQ(S().SelectedRing(), -1);
    EXPECT_EQ(S().Value(0, 8), before);
    EXPECT_EQ(S().Value(1, 8), 0);
    EXPECT_EQ(S().m_iCurState, 0);
}

TEST_F(CircleRings, AligningAllThreeWinsAndReturnsToTheHallTwoSecondsLater)
{
    Enter();
    // The special segments come into view only at some turns of the circle: ring 2's moves
    // at 0 and 20 degrees, then at 50 all three go straight below.
    ClickSlot(2, 2);
    ClickSlot(2, -2);
    Drag(0, 110.0f, 90.0f);
    ASSERT_NEAR(Degrees(0), 20.0f, 0.01f);
    EXPECT_TRUE(S().IsAligned(2)) << "at 20 degrees slot 6 lies straight below";
    ClickSlot(2, -2);
    ClickSlot(2, -4);
    Drag(0, 120.0f, 90.0f);
    ASSERT_NEAR(Degrees(0), 50.0f, 0.01f);
    ASSERT_NEAR(Degrees(1), -50.0f, 0.01f);
    ClickSlot(0, -8);
    ClickSlot(0, -5);
    EXPECT_TRUE(S().IsAligned(0));
    ClickSlot(1, 7);
    ClickSlot(1, 5);
    EXPECT_TRUE(S().IsAligned(1));
    EXPECT_EQ(S().m_iCurState, 0);
    ClickSlot(2, -4);
    ClickSlot(2, -5);
    EXPECT_TRUE(S().IsSolved());
    EXPECT_EQ(S().m_iCurState, 2);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    EXPECT_EQ(app->InGameMenu().GetFinalAction(), "");
    // Solved, the board takes no more presses.
    Drag(1, 90.0f, 80.0f);
    EXPECT_NEAR(Degrees(1), -50.0f, 0.01f);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_35P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_35);
}

TEST_F(CircleRings, TheSkipSolvesWithoutMovingAnyRingOrSegment)
{
    Enter();
    int values[3][17];
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 17; ++i)
            values[r][i] = S().Value(r, i);
    S().OnSkip();
    EXPECT_EQ(S().m_iCurState, 2);
    for (const char* anim : {"c1", "c2", "c3", "win_1", "win_2", "win_3"})
        EXPECT_TRUE(GameAnim::IsPlaying(std::string("screen\\screen_35_p1\\") + anim + ".xml")) << anim;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(S().m_fAngle[r], 0.0f);
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(S().Value(r, i), values[r][i]);
    }
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_35);
    std::vector<int> visited;
    EXPECT_FALSE(S().HasPendingActions(visited));
    EXPECT_EQ(dynamic_cast<TGameScreen&>(S()).GetStateId(), 0);
}

TEST_F(CircleRings, TheBoardComesBackFromTheSaveAndADamagedRingStartsAfresh)
{
    Enter();
    ClickSlot(2, 2);
    ClickSlot(2, 0);
    Drag(1, 90.0f, 70.0f);
    ASSERT_TRUE(Reload());
    Seconds(1);
    ASSERT_EQ(app->State(), STATE_SCREEN_35P1);
    EXPECT_EQ(SpecialSlot(2), 8);
    EXPECT_NEAR(Degrees(1), 20.0f, 0.01f);
    TiXmlElement* r = SavedRecord("SCREEN_35P1_State", "Screen_35P1");
    ASSERT_NE(r, nullptr);
    const std::vector<std::string> names = AttributeNames(r);
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[1], "m_fSkipPassedTime");
    EXPECT_EQ(names[2], "m_fAngle0");
    EXPECT_EQ(names[3], "m_fAngle00");
    EXPECT_NE(std::find(names.begin(), names.end(), "m_fAngle016"), names.end());
    // Two segments in one slot, and an angle that is no number.
    r->SetAttribute("m_fAngle21", "5");
    r->SetAttribute("m_fAngle1", "nan");
    S().LoadState(true);
    EXPECT_EQ(S().Value(2, 1), -7);
    EXPECT_EQ(SpecialSlot(2), 10) << "the damaged ring is the start ring";
    EXPECT_EQ(S().m_fAngle[1], 0.0f);
}

} // namespace
} // namespace gvtest
