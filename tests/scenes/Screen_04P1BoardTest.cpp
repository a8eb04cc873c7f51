// The mechanical-bug lock's board, run and board sequence, checked against a lattice model:
// the bug steps one diagonal unit at a time and bounces where a cell stops its move.
#include "scenes/opening/Screen_04P1_Board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<int, int>;

// What a run came to, filled alike from the board and from the model so that the two can be
// compared field by field. Both won and lost stay false if a run never ended.
struct RunResult {
    std::vector<Point> hits;
    bool won = false;
    bool lost = false;
    int bouncesLeft = 0;
};

// The board under test with its hooks recorded.
class RecordingBoard : public TBugLockBoard {
public:
    // The struck cells in the order of the bounces. Every stop is recorded, including obstacles
    // and edges without a button, so two runs with equal lists took the same path.
    std::vector<Point> hits;
    int wins = 0, losses = 0, solved = 0, shows = 0;
    // Copied inside the end hooks, because the board stands ready for its next run afterwards and
    // its own counter is by then full again. It stays at -1 until a run has ended.
    int bouncesAtEnd = -1;

protected:
    void ShowBoard() override { ++shows; }
    void PlayCellHit(const TLockCell& cell) override { hits.push_back({cell.column, cell.row}); }
    void OnBoardWon() override
    {
        ++wins;
        bouncesAtEnd = m_iBouncesLeft;
    }
    void OnRunLost() override
    {
        ++losses;
        bouncesAtEnd = m_iBouncesLeft;
    }
    void OnPuzzleSolved() override { ++solved; }
};

// The lattice model: whole steps, the cells of the board in their order, first bit 1, 2, 8, 4.
RunResult ModelRun(const std::vector<TLockCell>& cells, int level, int column, int row, int direction)
{
    // Direction 0 is right and down, 1 left and down, 2 left and up, 3 right and up; rows grow
    // downwards.
    static const int steps[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    RunResult result;
    std::vector<std::string> pressed;
    int bounces = TBugLockBoard::BouncesAllowed(level);
    // The cell struck last is passed over until another one is struck, so one cell cannot stop the
    // bug twice in a row.
    int last = -1;
    // Bounds a path that would circle without striking anything. Such a run falls out with neither
    // won nor lost set.
    for (int guard = 0; guard < 10000; ++guard) {
        const int dc = steps[direction][0], dr = steps[direction][1];
        // The step comes before the test, so the crossing on which the run starts is not examined.
        column += dc;
        row += dr;
        for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
            const TLockCell& cell = cells[static_cast<size_t>(i)];
            if (i == last || cell.column != column || cell.row != row)
                continue;
            int bit = 0;
            // Each bit stops one sense of movement: 1 leftwards, 2 rightwards, 8 upwards, 4
            // downwards. A kind of 3 therefore stops both horizontal senses and 12 both vertical
            // ones. One bit is handled per bounce, the first that matches in this order.
            if ((cell.kind & 1) && dc < 0)
                bit = 1;
            else if ((cell.kind & 2) && dc > 0)
                bit = 2;
            else if ((cell.kind & 8) && dr < 0)
                bit = 8;
            else if ((cell.kind & 4) && dr > 0)
                bit = 4;
            if (!bit)
                continue;
            // Only the component that was stopped is reversed. Going left and up, (-1,-1), into a
            // top cell of kind 8 gives (-1,1), which is direction 1.
            const int mx = (bit == 1 || bit == 2) ? -dc : dc;
            const int my = (bit == 8 || bit == 4) ? -dr : dr;
            for (int d = 0; d < 4; ++d)
                if (steps[d][0] == mx && steps[d][1] == my)
                    direction = d;
            last = i;
            result.hits.push_back({column, row});
            // A stop without a button costs a bounce but adds nothing here, and a button already
            // pressed is not added again.
            if (!cell.buttonName.empty() &&
                std::find(pressed.begin(), pressed.end(), cell.buttonName) == pressed.end())
                pressed.push_back(cell.buttonName);
            --bounces;
            break;
        }
        // The win is tested before the loss, so a run whose last bounce presses the last missing
        // button is won with 0 left. With the order reversed, board 1 could not be won at all.
        if (static_cast<int>(pressed.size()) >= TBugLockBoard::ButtonsToPress(level)) {
            result.won = true;
            break;
        }
        if (bounces <= 0) {
            result.lost = true;
            break;
        }
    }
    result.bouncesLeft = bounces;
    return result;
}

// Runs the board from a crossing and direction at a fixed frame length until the run ends.
RunResult BoardRun(RecordingBoard& board, int level, int column, int row, int direction, double dt)
{
    board.m_iLevel = level;
    // Loading comes first because it puts the bug at the board's own start; the wanted crossing
    // and direction then replace that. The other way round they would be lost.
    board.LoadLevel();
    board.m_iBugCell = TBugLockBoard::CellCode(column, row);
    board.m_iDirection = direction;
    board.hits.clear();
    board.wins = board.losses = 0;
    // Zero matches the clock below, whose first frame comes at dt, so the first step is as long as
    // the others.
    board.m_fLastUpdateTime = 0.0f;
    board.StartRun();
    // Time is the frame number times dt and not a running sum, so rounding does not build up over
    // a long run. The limit ends a run that would not stop by itself.
    for (int frame = 1; frame < 100000 && board.m_bRunning; ++frame)
        board.UpdateRun(static_cast<float>(frame * dt));
    RunResult result;
    result.hits = board.hits;
    result.won = board.wins > 0;
    result.lost = board.losses > 0;
    result.bouncesLeft = board.bouncesAtEnd;
    return result;
}

// The longest, 0.1 s, is also the most that the board advances in one update, as the test of the
// long pause shows. That moves the bug 0.5 units along the diagonal, about 0.354 on each axis, so
// it takes several frames from one crossing to the next.
const double kFrameLengths[] = {1.0 / 60.0, 1.0 / 30.0, 0.1};

// The crossings where the bug can stand: rows 2 and 4 in the four odd columns, rows 1, 3 and 5 in
// the three even ones, 8 + 9 = 17 in all. Column plus row is odd in each, and a diagonal step
// keeps it odd, so the other positions are out of reach.
std::vector<Point> Crossings()
{
    std::vector<Point> out;
    for (int column = 1; column <= 7; ++column)
        for (int row = (column % 2 == 1) ? 2 : 1; row <= 5; row += 2)
            out.push_back({column, row});
    return out;
}

} // namespace

TEST(BugLockRun, NamedRunsPlayAsTheStoryTellsAtEveryFrameLength)
{
    struct Case {
        const char* what;
        int level, column, row, direction;
        std::vector<Point> hits;
        bool won;
        int bouncesLeft;
    };
    // In the first run the bug meets buttons at (0,1), (8,3) and (0,5). The third comes on the
    // sixth of seven bounces, which wins with 1 left. The second is the board's own start, left as
    // it is: none of its seven stops has a button, so the bounces run out.
    const Case cases[] = {
        {"board 0 from (2,1) facing left-up", 0, 2, 1, 2, {{1, 0}, {0, 1}, {5, 6}, {8, 3}, {5, 0}, {0, 5}}, true, 1},
        {"board 0 untouched", 0, 4, 5, 3, {{8, 1}, {7, 0}, {4, 3}, {7, 6}, {8, 5}, {3, 0}, {0, 3}}, false, 0},
    };
    for (double dt : kFrameLengths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at dt " + std::to_string(dt));
            RecordingBoard board;
            const RunResult run = BoardRun(board, c.level, c.column, c.row, c.direction, dt);
            EXPECT_EQ(run.hits, c.hits);
            EXPECT_EQ(run.won, c.won);
            EXPECT_EQ(run.lost, !c.won);
            EXPECT_EQ(run.bouncesLeft, c.bouncesLeft);
        }
    }
}

TEST(BugLockRun, BoardOneWinsOnlyOnItsNinthBounce)
{
    for (double dt : kFrameLengths) {
        SCOPED_TRACE(dt);
        RecordingBoard board;
        const RunResult run = BoardRun(board, 1, 4, 3, 0, dt);
        // Fatal, because the checks below look at the last hit, which an empty list does not have.
        ASSERT_TRUE(run.won);
        ASSERT_EQ(run.hits.size(), 9u);
        EXPECT_EQ(run.hits.back(), Point(0, 1));
        EXPECT_EQ(run.bouncesLeft, 0);
        // The level has already moved on when the run returns, so a win needs no further call to
        // bring up the next board.
        EXPECT_EQ(board.m_iLevel, 2);
    }
    // No start on board 1 wins with a bounce to spare.
    RecordingBoard board;
    board.m_iLevel = 1;
    board.LoadLevel();
    for (const Point& p : Crossings())
        for (int direction = 0; direction < 4; ++direction) {
            // The model alone is enough for this search, as the next test holds the board to it
            // for every free start.
            const RunResult model = ModelRun(board.m_Cells, 1, p.first, p.second, direction);
            if (model.won) {
                EXPECT_EQ(model.bouncesLeft, 0) << p.first << "," << p.second << " dir " << direction;
            }
        }
}

TEST(BugLockRun, EveryStartOfEveryBoardFollowsTheLatticeModel)
{
    for (int level = 0; level < TBugLockBoard::kLevels; ++level) {
        RecordingBoard reference;
        reference.m_iLevel = level;
        reference.LoadLevel();
        // A copy of the cells feeds the model, while each run below builds its own board.
        const std::vector<TLockCell> cells = reference.m_Cells;
        for (const Point& p : Crossings()) {
            bool onObstacle = false;
            for (const TLockCell& cell : cells)
                onObstacle = onObstacle || (cell.column == p.first && cell.row == p.second);
            // The bug cannot be placed on an obstacle, so such a crossing is no start. With 1, 2
            // and 4 obstacles the boards have 16, 15 and 13 starts, and four directions at three
            // frame lengths make 528 runs.
            if (onObstacle)
                continue;
            for (int direction = 0; direction < 4; ++direction) {
                const RunResult model = ModelRun(cells, level, p.first, p.second, direction);
                for (double dt : kFrameLengths) {
                    SCOPED_TRACE("board " + std::to_string(level) + " from " + std::to_string(p.first) + "," +
                                 std::to_string(p.second) + " dir " + std::to_string(direction) + " dt " +
                                 std::to_string(dt));
                    RecordingBoard board;
                    const RunResult run = BoardRun(board, level, p.first, p.second, direction, dt);
                    // Fatal from here on: the first run that differs is reported with its trace,
                    // and the hundreds that would follow are spared.
                    ASSERT_EQ(run.hits, model.hits);
                    ASSERT_EQ(run.won, model.won);
                    ASSERT_EQ(run.lost, model.lost);
                    ASSERT_EQ(run.bouncesLeft, model.bouncesLeft);
                    // Won or lost, the next (or same) board stands ready at its start.
                    EXPECT_FALSE(board.m_bRunning);
                    EXPECT_EQ(board.m_iLevel, level + (run.won ? 1 : 0));
                }
            }
        }
    }
}

TEST(BugLockRun, ThreeBoardsWonInARowOpenTheLockOnce)
{
    // One board goes through all three levels, so the count of solved puzzles covers the whole
    // series and would show a hook called after each win.
    RecordingBoard board;
    board.m_iLevel = 0;
    board.LoadLevel();
    // A winning start of each board, found with the model.
    for (int level = 0; level < TBugLockBoard::kLevels; ++level) {
        ASSERT_EQ(board.m_iLevel, level);
        bool found = false;
        for (const Point& p : Crossings()) {
            for (int direction = 0; direction < 4 && !found; ++direction) {
                bool free = true;
                for (const TLockCell& cell : board.m_Cells)
                    free = free && !(cell.column == p.first && cell.row == p.second);
                if (free && ModelRun(board.m_Cells, level, p.first, p.second, direction).won) {
                    found = true;
                    // The win loads the next board's cells into this same object. The search has
                    // to stop straight afterwards, since the model would otherwise go on with
                    // cells that do not belong to this level; found ends both loops.
                    const RunResult run = BoardRun(board, level, p.first, p.second, direction, 1.0 / 60.0);
                    EXPECT_TRUE(run.won);
                }
            }
            if (found)
                break;
        }
        ASSERT_TRUE(found) << "board " << level << " has no winning start";
    }
    // The level after the last board is 3, and no cells are loaded for it.
    EXPECT_EQ(board.m_iLevel, 3);
    EXPECT_EQ(board.solved, 1);
    EXPECT_TRUE(board.m_Cells.empty());
    // START once the lock is open runs nothing and solves nothing again.
    board.StartRun();
    EXPECT_FALSE(board.m_bRunning);
    EXPECT_EQ(board.solved, 1);
}

TEST(BugLockRun, BouncesStepsAndTurnsDuringARun)
{
    RecordingBoard board;
    board.m_iLevel = 0;
    board.LoadLevel();
    const int button = 1; // left edge, row 1 (after the one obstacle): "lvl1_pimpa_2_knopk"
    // Guards the index above: if the order of the cells changed, the bounces below would be tested
    // on some other cell.
    ASSERT_EQ(board.m_Cells[button].buttonName, "lvl1_pimpa_2_knopk");
    // The same button twice costs two bounces and counts once.
    board.OnCellHit(button);
    board.OnCellHit(button);
    EXPECT_EQ(board.m_PressedButtons.size(), 1u);
    EXPECT_EQ(board.m_iBouncesLeft, 5);
    // Out-of-range indices are refused.
    board.OnCellHit(-1);
    board.OnCellHit(static_cast<int>(board.m_Cells.size()));
    EXPECT_EQ(board.m_iBouncesLeft, 5);

    // A pause of seconds moves the bug by one cut step only.
    board.LoadLevel();
    board.m_fLastUpdateTime = 10.0f;
    board.StartRun();
    board.UpdateRun(15.0f);
    // The share of the 0.5 units that falls on each axis, about 0.354. Five seconds have passed,
    // yet the bug comes only to about (4.354, 4.646).
    const float step = 0.5f / std::sqrt(2.0f);
    EXPECT_NEAR(board.m_fBugX, 4.0f + step, 1e-5f);
    EXPECT_NEAR(board.m_fBugY, 5.0f - step, 1e-5f);
    // A clock that went back does not move it.
    board.UpdateRun(1.0f);
    EXPECT_NEAR(board.m_fBugX, 4.0f + step, 1e-5f);

    // Turning while running: the next frame goes the new way.
    board.RotateBug(); // 3 -> 2, left and up
    // From 1.0 to 1.05 the bug covers 0.25 units, about 0.177 on each axis. Now going left and up,
    // it arrives near (4.177, 4.470).
    board.UpdateRun(1.05f);
    EXPECT_NEAR(board.m_fBugX, 4.0f + step - 0.25f / std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(board.m_fBugY, 5.0f - step - 0.25f / std::sqrt(2.0f), 1e-5f);

    // START during a run starts afresh from the crossing the last START reset the bug to.
    board.hits.clear();
    board.StartRun();
    EXPECT_TRUE(board.m_bRunning);
    EXPECT_EQ(board.m_fBugX, 4.0f);
    EXPECT_EQ(board.m_fBugY, 5.0f);
    EXPECT_EQ(board.m_iDirection, 2); // the turned direction is kept
    // All seven bounces are back: a new start does not inherit what the interrupted run had used.
    EXPECT_EQ(board.m_iBouncesLeft, 7);
}

TEST(BugLockBoard, BoardsAreBuiltInTheirCellOrder)
{
    struct Case {
        int level, startCell, startDirection, bounces, obstacles;
        std::vector<std::string> buttons; // left rows 1, 3, 5 then right rows 1, 3, 5
    };
    // The start cells are codes that match row times 16 plus column: 84 is (4,5), 33 is (1,2) and
    // 52 is (4,3).
    const Case cases[] = {
        {0, 84, 3, 7, 1, {"lvl1_pimpa_2_knopk", "", "lvl1_pimpa_3_knopk", "", "lvl1_pimpa_1_knopk", ""}},
        {1, 33, 1, 9, 2, {"lvl2_pimpa_2_knopk", "", "lvl2_pimpa_3_knopk", "lvl2_pimpa_1_knopk", "", "lvl2_pimpa_4_knopk"}},
        {2, 52, 3, 20, 4,
         {"lvl3_pimpa_2_knopk", "lvl3_pimpa_6_knopk", "lvl3_pimpa_3_knopk", "lvl3_pimpa_1_knopk", "lvl3_pimpa_5_knopk",
          "lvl2_pimpa_4_knopk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        RecordingBoard board;
        board.m_iLevel = c.level;
        // Remains of an earlier run, put in on purpose so that the checks after the load can see
        // them cleared.
        board.m_iLastHitCell = 5;
        board.m_PressedButtons.insert("x");
        board.LoadLevel();
        EXPECT_EQ(board.m_iBugCell, c.startCell);
        EXPECT_EQ(board.m_iDirection, c.startDirection);
        EXPECT_EQ(board.m_iBouncesLeft, c.bounces);
        EXPECT_EQ(board.m_iLastHitCell, -1);
        EXPECT_TRUE(board.m_PressedButtons.empty());
        // The six side cells and the eight at top and bottom make the 14, and the obstacles are
        // added to them.
        ASSERT_EQ(board.m_Cells.size(), static_cast<size_t>(c.obstacles + 14));
        // The obstacles come first in the list. The order matters beyond this test, because hits
        // are passed to the board by index.
        for (int i = 0; i < c.obstacles; ++i) {
            const int kind = board.m_Cells[static_cast<size_t>(i)].kind;
            EXPECT_TRUE(kind == 3 || kind == 12);
        }
        // The left side comes before the right, each from the top down. For example i = 4 is on
        // the right, in column 8, at row 1 + 2 * 1 = 3.
        for (int i = 0; i < 6; ++i) {
            const TLockCell& edge = board.m_Cells[static_cast<size_t>(c.obstacles + i)];
            EXPECT_EQ(edge.column, i < 3 ? 0 : 8);
            EXPECT_EQ(edge.row, 1 + 2 * (i % 3));
            EXPECT_EQ(edge.kind, i < 3 ? 1 : 2);
            EXPECT_EQ(edge.buttonName, c.buttons[static_cast<size_t>(i)]);
        }
        // The top row comes before the bottom one, each from the left. For example i = 5 is in
        // column 1 + 2 * 1 = 3 at row 6.
        for (int i = 0; i < 8; ++i) {
            const TLockCell& edge = board.m_Cells[static_cast<size_t>(c.obstacles + 6 + i)];
            EXPECT_EQ(edge.column, 1 + 2 * (i % 4));
            EXPECT_EQ(edge.row, i < 4 ? 0 : 6);
            EXPECT_EQ(edge.kind, i < 4 ? 8 : 4);
        }
    }
}

TEST(BugLockBoard, DraggingOffersOnlyFreeCrossings)
{
    for (int level = 0; level < TBugLockBoard::kLevels; ++level) {
        RecordingBoard board;
        board.m_iLevel = level;
        board.LoadLevel();
        std::set<int> offered;
        // Sweeps an area wider than the board in steps of 7, a fraction of the 67.2 between
        // neighbouring columns or rows, so each crossing has points that lie nearest to it.
        for (float y = 100.0f; y <= 700.0f; y += 7.0f)
            for (float x = 200.0f; x <= 900.0f; x += 7.0f)
                offered.insert(board.FindNearestFreeCrossing(x, y));
        size_t obstacles = 0;
        for (const TLockCell& cell : board.m_Cells)
            if (cell.kind == 3 || cell.kind == 12) {
                ++obstacles;
                EXPECT_EQ(offered.count(TBugLockBoard::CellCode(cell.column, cell.row)), 0u)
                    << "board " << level << " offers its obstacle " << cell.column << "," << cell.row;
            }
        // Together with the check above, this shows that every free crossing can be reached by
        // dragging, not merely that the obstacles are left out.
        EXPECT_EQ(offered.size(), 17u - obstacles) << "board " << level;
    }
    // Board 0's obstacle: a point right on (4,3) goes to a neighbour.
    RecordingBoard board;
    board.LoadLevel();
    float x, y;
    TBugLockBoard::CellToScreen(4, 3, x, y);
    EXPECT_NE(board.FindNearestFreeCrossing(x, y), 52);
    // From (4,3), at 526.8 across and 377.6 down, this leads to y 257.6. The crossing (4,1) lies
    // at y 243.2 and is the nearest.
    board.DragBugTo(x + 3.0f, y - 120.0f);
    EXPECT_EQ(board.m_iBugCell, TBugLockBoard::CellCode(4, 1));

    // With no board loaded (a save loaded in a fresh program) every crossing may be chosen.
    RecordingBoard fresh;
    EXPECT_EQ(fresh.m_iBugCell, 84);
    EXPECT_EQ(fresh.m_iDirection, 3);
    // Code 52 is (4,3), the crossing that is refused while board 0 is loaded. The obstacles are
    // known from the loaded cells, so an empty list blocks nothing.
    EXPECT_EQ(fresh.FindNearestFreeCrossing(x, y), 52);
    // Far off the board the nearest crossing still answers.
    TBugLockBoard::CellToScreen(1, 2, x, y);
    // There is no greatest distance. At the height of row 2 the point is nearer to (1,2) than to
    // (1,4), the other crossing in the leftmost column.
    EXPECT_EQ(fresh.FindNearestFreeCrossing(-5000.0f, y), TBugLockBoard::CellCode(1, 2));
}

TEST(BugLockBoard, GeometryDirectionsAndNames)
{
    float x, y;
    TBugLockBoard::CellToScreen(4, 5, x, y);
    EXPECT_FLOAT_EQ(x, 258.0f + 4 * 67.2f);
    EXPECT_FLOAT_EQ(y, 176.0f + 5 * 67.2f);

    RecordingBoard board;
    // Turning counts down and wraps round: from the initial 3 to 2, 1, 0 and back to 3.
    const int expected[] = {2, 1, 0, 3};
    // Indexed by direction and not by the number of presses, unlike the table above it.
    const int rotation[] = {225, 135, 45, -45};
    for (int press = 0; press < 4; ++press) {
        board.RotateBug();
        EXPECT_EQ(board.m_iDirection, expected[press]);
        EXPECT_EQ(TBugLockBoard::DirectionRotation(board.m_iDirection), rotation[board.m_iDirection]);
    }
    for (int d = 0; d < 4; ++d) {
        float ux, uy;
        TBugLockBoard::GetDirectionVector(d, ux, uy);
        EXPECT_NEAR(ux * ux + uy * uy, 1.0f, 1e-6f);
        // The signs must agree with the steps of the lattice model: right for 0 and 3, down for 0
        // and 1. If they did not, the comparison of the runs would fail throughout.
        EXPECT_EQ(ux > 0, d == 0 || d == 3);
        EXPECT_EQ(uy > 0, d == 0 || d == 1);
    }
    // The win name takes its number as given and the loss name takes one more, so arguments 1 and
    // 0 both lead to a 1. The underscore before the number is part of the win name only.
    EXPECT_EQ(TBugLockBoard::WinAnimation(1), "screen\\Screen_04_p1\\game_win_lvl_1.xml");
    EXPECT_EQ(TBugLockBoard::LossAnimation(0), "screen\\Screen_04_p1\\game_loose_lvl1.xml");
    // The ending of the button's name gives way to the ending of the animation's. A name too short
    // to have that ending yields an empty path.
    EXPECT_EQ(TBugLockBoard::PressAnimation("lvl1_pimpa_2_knopk"), "screen\\Screen_04_p1\\lvl1_pimpa_2_X_Y.xml");
    EXPECT_EQ(TBugLockBoard::PressAnimation("abc"), "");
}

TEST(BugLockBoard, TranslatedLevelLineIsNeverAFormat)
{
    struct Case {
        const char* text;
        int number;
        const char* shown;
    };
    // The first %d is replaced and everything else is copied as it stands, including a second %d
    // and a lone percent sign at the end. Passing a translated text to a printf function instead
    // would make it read arguments that were not given.
    const Case cases[] = {
        {"Solve %d parts of puzzle to open the lock.", 2, "Solve 2 parts of puzzle to open the lock."},
        {"%s %n %d %x", 3, "%s %n 3 %x"},
        {"%d and %d", 1, "1 and %d"},
        {"no number here %", 4, "no number here %"},
        {"", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillNumber(c.text, c.number), c.shown) << c.text;
}
