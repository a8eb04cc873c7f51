// The gate-bars puzzle played with the mouse: the wedge, the drags, the win and the way on
// to the street, a bar saved mid-drag, the skip and the record.
#include "scenes/salon/Screen_27.h"
#include "scenes/salon/Screen_27P1.h"
#include "harness/MouseMoves.h"
#include "tests/scenes/SceneTest.h"

#include <tinyxml.h>

namespace gvtest {
namespace {

// The puzzle is played through real mouse events sent to the window system, so picking, dragging
// and snapping all take part. The wedge comes first: it moves the scene from its starting state to
// the one where bars can be dragged, and removing the last bar or skipping makes it solved. After
// a pause the scene then goes on to the street by itself. Bars are addressed by name through
// BarIndex, and their positions are counted in cells along their own axis.
class GateBars : public SceneTest {
protected:
    TScreen_27P1& S() { return Scene<TScreen_27P1>(STATE_SCREEN_27P1); }

    void Enter()
    {
        NewGame();
        SwitchTo(STATE_SCREEN_27P1);
        Seconds(0.8);
    }
    void UseWedge()
    {
        Carry("inventory_wedge", "Wedge");
        ASSERT_TRUE(Click("Target_use_wedge"));
        ASSERT_EQ(S().m_iCurState, TScreen_27P1::kMovingBars);
    }
    // Presses on the bar where no other bar covers it and moves the mouse by `cells` cells
    // of drag (64 pixels each) along the bar; with release the button goes up at the end.
    void DragBar(const std::string& name, int cells, bool release = true)
    {
        Fw::Widget* fw = Widget(name) ? Widget(name)->GetFwWidget() : nullptr;
        ASSERT_NE(fw, nullptr) << name;
        int ax = 0, ay = 0;
        // A widget's x and y are relative to its parent, so the offsets are summed up to the
        // widget manager to get the position on the layout.
        for (Fw::WidgetContainer* c = fw; c && c != app->widgetManager; c = c->parent) {
            ax += int(c->x);
            ay += int(c->y);
        }
        int gx = -1, gy = -1;
        // Bars overlap, so the centre may belong to another one. A 4-pixel grid is tried, starting
        // 2 pixels in, until the manager names this very widget as the one under the point.
        for (int y = 2; y < fw->height && gx < 0; y += 4)
            for (int x = 2; x < fw->width && gx < 0; x += 4)
                if (app->widgetManager->GetWidgetAt(ax + x, ay + y, nullptr, nullptr) == fw)
                    gx = ax + x, gy = ay + y;
        ASSERT_GE(gx, 0) << name << " is covered everywhere";
        const TGateBar& bar = S().m_vBars[size_t(S().BarIndex(name))];
        const bool horizontal = bar.kind == TGateBar::kHorizontal;
        auto* win = static_cast<platform::Window*>(app->hwnd);
        ws->OnMouseMove(win, ClientPointOf(*app, gx, gy));
        Frames(1);
        // The move comes before the press and each event gets its own frame, so the game sees the
        // pointer on the bar before the button goes down.
        ws->OnMouseButton(win, platform::MouseButton::Left, true, ClientPointOf(*app, gx, gy));
        Frames(1);
        const int steps = 8;
        platform::Point p{};
        for (int i = 1; i <= steps; ++i) {
            // The whole distance is multiplied before dividing, so no pixels are lost. Three cells
            // give 3 * 64 = 192 pixels, reached in steps of 24; minus four cells give steps of -32
            // down to -256.
            const int d = cells * 64 * i / steps;
            p = ClientPointOf(*app, gx + (horizontal ? d : 0), gy + (horizontal ? 0 : d));
            ws->OnMouseMove(win, p);
            Frames(1);
        }
        if (release) {
            ws->OnMouseButton(win, platform::MouseButton::Left, false, p);
            Seconds(0.5);
        }
    }
    // A bar moves along one axis, so a single number tells where it is: the column of a horizontal
    // bar, the row of any other.
    int Along(const std::string& name)
    {
        const TGateBar& bar = S().m_vBars[size_t(S().BarIndex(name))];
        return bar.kind == TGateBar::kHorizontal ? bar.CellX() : bar.CellY();
    }
};

TEST_F(GateBars, TheWedgeThenTheTwentyDragsWithTheMouseOpenTheWayToTheStreet)
{
    Enter();
    ASSERT_TRUE(Click("Target_use_wedge"));
    EXPECT_EQ(app->HintWindow().Text(), "Could not hold that. I'd better fix a chain with a wedge if I want gate up.");
    EXPECT_EQ(S().m_iCurState, TScreen_27P1::kBeforeWedge);
    UseWedge();
    EXPECT_TRUE(app->HintManager().IsSkipMode());
    // The numbers are cells to reach, not distances. X03 starts at 11, so 14 means a drag of 3
    // cells. The order matters, and some bars move twice: X14 first goes to 2 to make room and
    // later to 9.
    const std::pair<const char*, int> solution[] = {
        {"X03", 14}, {"X13", -4}, {"X14", 2},  {"X02", 1},  {"X11", -6}, {"X08", 4},  {"X14", 9},
        {"X01", -5}, {"X04", 2},  {"X12", -5}, {"X02", 14}, {"X06", 14}, {"X10", -3}, {"X04", -2},
        {"X05", -4}, {"X07", -4}, {"X15", 1},  {"X09", -2}, {"X08", 14}, {"X15", 14}};
    for (const auto& [bar, to] : solution) {
        SCOPED_TRACE(std::string(bar) + " to " + std::to_string(to));
        // The puzzle must still be running before each drag, so it is not declared solved before
        // the last bar is out.
        ASSERT_EQ(S().m_iCurState, TScreen_27P1::kMovingBars);
        DragBar(bar, to - Along(bar));
        // A bar stopped by another would rest on a different cell, so a wrong move is reported
        // here and not many drags later.
        ASSERT_EQ(Along(bar), to);
    }
    EXPECT_EQ(S().m_iCurState, TScreen_27P1::kSolved);
    EXPECT_FALSE(app->HintManager().IsSkipMode());
    Seconds(1.7);
    // The solved gate stays on screen for a while: after 1.7 seconds the scene has not changed,
    // after 3.2 it has.
    EXPECT_EQ(app->State(), STATE_SCREEN_27P1);
    Seconds(1.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_28);
    EXPECT_EQ(MissingData(), "");
}

TEST_F(GateBars, ABarSavedMidDragComesBackAtRestOnItsRoundedCell)
{
    Enter();
    UseWedge();
    DragBar("X03", 2, false); // held at 13 ...
    ASSERT_EQ(S().m_iSelectedBar, S().BarIndex("X03"));
    // Half a cell is the hard case for a save in whole cells: 12.5 must come back as 13, where
    // cutting off the fraction would give 12.
    S().m_vBars[size_t(S().BarIndex("X03"))].x.position = 12.5f; // ... half-way to 12
    ASSERT_TRUE(Reload());
    Frames(1);
    const TGateBar& bar = S().m_vBars[size_t(S().BarIndex("X03"))];
    EXPECT_EQ(S().m_iSelectedBar, -1);
    EXPECT_FLOAT_EQ(bar.x.position, 13.0f);
    // Position and target must agree after the load, or the bar would start sliding on its own
    // with nobody holding it.
    EXPECT_FLOAT_EQ(bar.x.target, 13.0f);
    EXPECT_EQ(S().m_iCurState, TScreen_27P1::kMovingBars);
    EXPECT_TRUE(S().m_bWedgeUsed);
}

TEST_F(GateBars, TheSkipSlidesEveryBarOutAndTheStreetFollows)
{
    Enter();
    UseWedge();
    S().OnSkip();
    // The state is solved at once, while the bars still need time to slide out.
    EXPECT_EQ(S().m_iCurState, TScreen_27P1::kSolved);
    Seconds(3.5);
    EXPECT_EQ(app->State(), STATE_SCREEN_28);
    EXPECT_TRUE(S().AreAllBarsRemoved());
}

TEST_F(GateBars, TheRecordHoldsEveryBarsCellAndFarCellsGoBackToTheStart)
{
    Enter();
    UseWedge();
    S().SaveState();
    TiXmlElement* record = S().SavedRecord();
    ASSERT_NE(record, nullptr);
    const std::vector<std::string> names = AttributeNames(record);
    // Three general attributes, then X and Y for each of 15 bars. Bar i has X at 3 + 2 * i and Y
    // one further, so bar 14 ends at index 32.
    ASSERT_EQ(names.size(), 3u + 30u);
    EXPECT_EQ(names[1], "m_fSkipPassedTime");
    EXPECT_EQ(names[2], "m_bWedgeUsed");
    EXPECT_EQ(names[3], "m_bBlocker0X");
    EXPECT_EQ(names[32], "m_bBlocker14Y");
    EXPECT_STREQ(record->Attribute("m_bBlocker2X"), "11");
    // An absurd column must be refused and the bar put back on its starting column, 11. A small
    // negative one is legal, because bars leave the board on that side too, as the solution's -4
    // shows.
    record->SetAttribute("m_bBlocker2X", "2000000000");
    record->SetAttribute("m_bBlocker3X", "-3");
    S().LoadState(true);
    EXPECT_EQ(S().m_vBars[2].CellX(), 11);
    EXPECT_EQ(S().m_vBars[3].CellX(), -3);
    EXPECT_TRUE(Scene<TScreen_27>(STATE_SCREEN_27).Info().sceneKey == 127);
}

} // namespace
} // namespace gvtest
