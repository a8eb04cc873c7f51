// The gate's board alone: the ranges at the start, the crossings with their notches, the
// solution in twenty drags, the release on the nearer cell and the win test.
#include "scenes/salon/Screen_27P1_Board.h"

#include <gtest/gtest.h>

namespace gvtest {
namespace {

struct Drag {
    const char* bar;
    int to;
};
// The board's solution, as (bar, new first column or row).
const Drag kSolution[] = {{"X03", 14}, {"X13", -4}, {"X14", 2},  {"X02", 1},  {"X11", -6}, {"X08", 4},  {"X14", 9},
                          {"X01", -5}, {"X04", 2},  {"X12", -5}, {"X02", 14}, {"X06", 14}, {"X10", -3}, {"X04", -2},
                          {"X05", -4}, {"X07", -4}, {"X15", 1},  {"X09", -2}, {"X08", 14}, {"X15", 14}};

// Drags a bar to a first cell one pixel step at a time, as the mouse would.
bool DragTo(TGateBoard& board, const Drag& d)
{
    if (!board.GrabBar(d.bar))
        return false;
    const TGateBar& bar = board.m_vBars[size_t(board.m_iSelectedBar)];
    const bool horizontal = bar.kind == TGateBar::kHorizontal;
    const int from = horizontal ? bar.CellX() : bar.CellY();
    if (d.to < board.m_iDragMin || d.to > board.m_iDragMax)
        return false;
    const float pixels = float(d.to - from) * TGateBoard::kDragPixels;
    const int steps = 16;
    for (int i = 0; i < steps; ++i)
        board.DragBy(horizontal ? pixels / steps : 0.0f, horizontal ? 0.0f : pixels / steps);
    board.ReleaseBar();
    board.AdvanceBars(0.1f);
    return (horizontal ? bar.CellX() : bar.CellY()) == d.to;
}

TEST(GateBoard, AtTheStartOnlyFourBarsCanMove)
{
    struct Range {
        const char* bar;
        int low, high;
    };
    const Range movable[] = {{"X03", 11, 14}, {"X04", 6, 8}, {"X10", 3, 4}, {"X14", 1, 3}};
    TGateBoard board;
    for (const TGateBar& bar : std::vector<TGateBar>(board.m_vBars)) {
        SCOPED_TRACE(bar.name);
        ASSERT_TRUE(board.GrabBar(bar.name));
        const int own = bar.kind == TGateBar::kHorizontal ? bar.CellX() : bar.CellY();
        int low = own, high = own;
        for (const Range& r : movable)
            if (bar.name == r.bar)
                low = r.low, high = r.high;
        EXPECT_EQ(board.m_iDragMin, low);
        EXPECT_EQ(board.m_iDragMax, high);
        board.ReleaseBar();
    }
    EXPECT_FALSE(board.GrabBar("X16"));
    EXPECT_EQ(board.m_iSelectedBar, -1);
}

TEST(GateBoard, TheTwentyDragSolutionRemovesEveryBarAndNotBeforeTheLast)
{
    TGateBoard board;
    for (size_t i = 0; i < std::size(kSolution); ++i) {
        SCOPED_TRACE(std::string(kSolution[i].bar) + " to " + std::to_string(kSolution[i].to));
        EXPECT_FALSE(board.AreAllBarsRemoved());
        ASSERT_TRUE(DragTo(board, kSolution[i]));
    }
    EXPECT_TRUE(board.AreAllBarsRemoved());
}

TEST(GateBoard, TheNotchesLetOnlyTheirEndRestAndX09AndX15WaitForEachOther)
{
    TGateBoard board;
    const auto& bars = board.m_vBars;
    auto bar = [&](const char* name) -> const TGateBar& { return bars[size_t(board.BarIndex(name))]; };
    // X14's last cell may rest in X08's notch "3" (row 8), its first cell may not.
    EXPECT_FALSE(TGateBar::Blocks(bar("X08"), bar("X14"), 3, 3));
    EXPECT_TRUE(TGateBar::Blocks(bar("X08"), bar("X14"), 3, 8));
    // X09's notch "4" in row 7 lets only a horizontal bar's first cell rest there.
    EXPECT_TRUE(TGateBar::Blocks(bar("X09"), bar("X15"), 6, 7));
    EXPECT_FALSE(TGateBar::Blocks(bar("X09"), bar("X15"), 13, 7));
    EXPECT_TRUE(TGateBar::Blocks(bar("X09"), bar("X15"), 12, 7));
    // Off the board the bars block as on it.
    TGateBar a(TGateBar::kHorizontal, "A", -5, 2, "111");
    TGateBar b(TGateBar::kHorizontal, "B", -3, 2, "11");
    EXPECT_TRUE(TGateBar::Blocks(a, b, -3, 2));
    EXPECT_FALSE(TGateBar::Blocks(a, b, -1, 2));
}

TEST(GateBoard, AReleaseHalfWaySnapsToTheNearerCellAndTheRangeHolds)
{
    TGateBoard board;
    ASSERT_TRUE(board.GrabBar("X03"));
    board.DragBy(32.0f, 0.0f); // half a cell: rounds up
    EXPECT_FLOAT_EQ(board.m_vBars[2].x.position, 11.5f);
    board.ReleaseBar();
    EXPECT_FLOAT_EQ(board.m_vBars[2].x.target, 12.0f);
    for (int i = 0; i < 20; ++i)
        board.AdvanceBars(0.05f);
    EXPECT_EQ(board.m_vBars[2].CellX(), 12);
    // Its start cell lay in X13's way: the notch "5" takes only a last cell, so it cannot go back.
    ASSERT_TRUE(board.GrabBar("X03"));
    board.DragBy(-64.0f * 5, 0.0f);
    EXPECT_FLOAT_EQ(board.m_vBars[2].x.position, 12.0f);
    board.DragBy(64.0f * 9, 0.0f);
    EXPECT_FLOAT_EQ(board.m_vBars[2].x.position, 14.0f);
    board.ReleaseBar();
}

TEST(GateBoard, SendingTheBarsOutEmptiesTheBoardOnceTheySettle)
{
    TGateBoard board;
    board.SendBarsOut();
    for (int i = 0; i < 100; ++i)
        board.AdvanceBars(0.05f);
    EXPECT_TRUE(board.AreAllBarsRemoved());
}

} // namespace
} // namespace gvtest
