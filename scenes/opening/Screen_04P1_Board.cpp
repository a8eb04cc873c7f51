/*
 * Runs the bug over the three boards with geometry and counters alone, leaving pictures and sounds
 * to the hooks. LoadLevel turns a row of kBoards into m_Cells; DragBugTo and RotateBug then change
 * m_iBugCell and m_iDirection until StartRun copies that cell into m_fBugX and m_fBugY. From there
 * UpdateRun moves the bug once a call, lets OnCellHit book the bounce, and ends the run in a win
 * or a loss, both of which go back through LoadLevel. m_iLevel counts the won boards and doubles
 * as the index of the present one, so 3 means solved.
 */
#include "scenes/opening/Screen_04P1_Board.h"

#include <cmath>

namespace {

struct Obstacle {
    // kind adds up the move bits of TLockCell: 3 (1 + 2) turns back left and right moves, 12 (4 +
    // 8) down and up moves.
    int kind, column, row;
};
struct BoardDef {
    // Packed as 16 x row + column: 33 is column 1, row 2, and 52 is column 4, row 3.
    int startCell;
    int startDirection;
    std::vector<Obstacle> obstacles;
    const char* left[3];  // rows 1, 3, 5; "" a plain wall
    const char* right[3];
};

// The third board's sixth button really is the second board's fourth widget.
const BoardDef kBoards[TBugLockBoard::kLevels] = {
    {84, 3, {{3, 4, 3}}, {"lvl1_pimpa_2_knopk", "", "lvl1_pimpa_3_knopk"}, {"", "lvl1_pimpa_1_knopk", ""}},
    {33, 1, {{12, 4, 1}, {12, 4, 5}}, {"lvl2_pimpa_2_knopk", "", "lvl2_pimpa_3_knopk"},
     {"lvl2_pimpa_1_knopk", "", "lvl2_pimpa_4_knopk"}},
    {52, 3, {{3, 2, 1}, {12, 5, 2}, {12, 3, 4}, {3, 6, 5}}, {"lvl3_pimpa_2_knopk", "lvl3_pimpa_6_knopk", "lvl3_pimpa_3_knopk"},
     {"lvl3_pimpa_1_knopk", "lvl3_pimpa_5_knopk", "lvl2_pimpa_4_knopk"}},
};

float RoundHalfUp(float v) { return std::floor(v + 0.5f); }

} // namespace

void TBugLockBoard::CellToScreen(float column, float row, float& x, float& y)
{
    const float pitch = 67.2f;
    x = 258.0f + pitch * column;
    y = 176.0f + pitch * row;
}

void TBugLockBoard::GetDirectionVector(int direction, float& ux, float& uy)
{
    static const int steps[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    // The double modulo also brings a negative direction into 0..3: -1 becomes 3.
    const int* s = steps[((direction % 4) + 4) % 4];
    const float length = std::sqrt(2.0f);
    ux = static_cast<float>(s[0]) / length;
    uy = static_cast<float>(s[1]) / length;
}

int TBugLockBoard::BouncesAllowed(int level)
{
    // Every hit costs a bounce, plain walls and obstacles included, so each number must exceed the
    // board's button count.
    static const int allowed[kLevels] = {7, 9, 20};
    return level >= 0 && level < kLevels ? allowed[level] : 0;
}

int TBugLockBoard::ButtonsToPress(int level)
{
    // Must equal the number of different button names in the board's kBoards row, because
    // UpdateRun compares it with the size of a set of names.
    static const int buttons[kLevels] = {3, 4, 6};
    return level >= 0 && level < kLevels ? buttons[level] : 0;
}

std::string TBugLockBoard::WinAnimation(int wonLevels)
{
    return "screen\\Screen_04_p1\\game_win_lvl_" + std::to_string(wonLevels) + ".xml";
}

std::string TBugLockBoard::LossAnimation(int level)
{
    return "screen\\Screen_04_p1\\game_loose_lvl" + std::to_string(level + 1) + ".xml";
}

std::string TBugLockBoard::PressAnimation(const std::string& buttonName)
{
    // size() is unsigned: without this test a shorter name would wrap the subtraction and keep its
    // whole text. "lvl1_pimpa_2_knopk" gives "lvl1_pimpa_2_X_Y.xml".
    if (buttonName.size() < 5)
        return std::string();
    return "screen\\Screen_04_p1\\" + buttonName.substr(0, buttonName.size() - 5) + "X_Y.xml";
}

void TBugLockBoard::AddCell(int kind, int column, int row, const std::string& buttonName)
{
    m_Cells.push_back(TLockCell{kind, column, row, buttonName});
}

void TBugLockBoard::LoadLevel()
{
    ClearCells();
    m_PressedButtons.clear();
    m_iLastHitCell = -1;
    m_bRunning = false;
    if (m_iLevel < 0 || m_iLevel >= kLevels) {
        // Reached after the third win, with the cells already cleared, so no board stays behind
        // the open lock.
        OnPuzzleSolved();
        return;
    }
    m_iBouncesLeft = BouncesAllowed(m_iLevel);
    const BoardDef& board = kBoards[m_iLevel];
    m_iBugCell = board.startCell;
    m_iDirection = board.startDirection;
    for (const Obstacle& o : board.obstacles)
        AddCell(o.kind, o.column, o.row, "");
    for (int i = 0; i < 3; ++i)
        AddCell(1, 0, 1 + 2 * i, board.left[i]);
    for (int i = 0; i < 3; ++i)
        AddCell(2, 8, 1 + 2 * i, board.right[i]);
    for (int column = 1; column <= 7; column += 2)
        AddCell(8, column, 0, "");
    for (int column = 1; column <= 7; column += 2)
        AddCell(4, column, 6, "");
}

int TBugLockBoard::FindNearestFreeCrossing(float x, float y) const
{
    int best = 0;
    float bestDistance = 1e10f;
    for (int column = 1; column <= 7; ++column) {
        // Keeps column + row odd: odd columns offer rows 2 and 4, even ones 1, 3 and 5. That makes
        // 17 crossings, of which the obstacles block at most 4.
        for (int row = (column % 2 == 1) ? 2 : 1; row <= 5; row += 2) {
            bool taken = false;
            for (const TLockCell& cell : m_Cells)
                if (cell.column == column && cell.row == row)
                    taken = true;
            if (taken)
                continue;
            float sx, sy;
            CellToScreen(static_cast<float>(column), static_cast<float>(row), sx, sy);
            const float distance = (sx - x) * (sx - x) + (sy - y) * (sy - y);
            // Squared distances are enough for comparing. On a tie the crossing found first stays,
            // the one with the lower column, then the lower row.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = CellCode(column, row);
            }
        }
    }
    return best;
}

void TBugLockBoard::DragBugTo(float x, float y)
{
    m_iBugCell = FindNearestFreeCrossing(x, y);
    ShowBoard();
}

void TBugLockBoard::RotateBug()
{
    // Adding 3 modulo 4 steps one direction back: 3, 2, 1, 0, then 3 again.
    m_iDirection = (m_iDirection + 3) % 4;
    ShowBoard();
}

void TBugLockBoard::StartRun()
{
    // Past the third board there is no board to run on (the lock is open).
    if (m_iLevel < 0 || m_iLevel >= kLevels)
        return;
    m_fBugX = static_cast<float>(CodeColumn(m_iBugCell));
    m_fBugY = static_cast<float>(CodeRow(m_iBugCell));
    // LoadLevel resets the direction and the bug's cell to the board's start, so the position is
    // copied before it and the chosen direction put back after it.
    const int direction = m_iDirection;
    LoadLevel();
    m_iDirection = direction;
    m_bRunning = true;
}

void TBugLockBoard::UpdateRun(float gameTime)
{
    float dt = gameTime - m_fLastUpdateTime;
    m_fLastUpdateTime = gameTime;
    // A clock that went back (a new game) must not run the bug backwards through a wall.
    if (dt < 0.0f)
        dt = 0.0f;
    // At most 0.5 units along the diagonal, about 0.35 per axis, so one move cannot cross two
    // lattice columns or rows; only one hit is handled per move.
    if (dt > kMaxStep)
        dt = kMaxStep;
    if (!m_bRunning)
        return;

    float ux, uy;
    GetDirectionVector(m_iDirection, ux, uy);
    const float s = kSpeed * dt;
    float nx = m_fBugX + ux * s;
    float ny = m_fBugY + uy * s;
    const float dx = nx - m_fBugX, dy = ny - m_fBugY;
    const float minX = std::fmin(m_fBugX, nx), maxX = std::fmax(m_fBugX, nx);
    const float minY = std::fmin(m_fBugY, ny), maxY = std::fmax(m_fBugY, ny);

    int hit = -1;
    int hitBit = 0;
    for (int i = 0; i < static_cast<int>(m_Cells.size()) && hit < 0; ++i) {
        // After a bounce the bug stands exactly on this cell. A two-sided obstacle would otherwise
        // catch it again at once and turn it back.
        if (i == m_iLastHitCell)
            continue;
        const TLockCell& cell = m_Cells[static_cast<size_t>(i)];
        const float c = static_cast<float>(cell.column), r = static_cast<float>(cell.row);
        const bool rowInReach = minY - kTolerance <= r && r <= maxY + kTolerance;
        const bool columnInReach = minX - kTolerance <= c && c <= maxX + kTolerance;
        if ((cell.kind & 1) && nx <= c && c <= m_fBugX && rowInReach)
            hitBit = 1;
        else if ((cell.kind & 2) && m_fBugX <= c && c <= nx && rowInReach)
            hitBit = 2;
        else if ((cell.kind & 8) && ny <= r && r <= m_fBugY && columnInReach)
            hitBit = 8;
        else if ((cell.kind & 4) && m_fBugY <= r && r <= ny && columnInReach)
            hitBit = 4;
        if (hitBit)
            hit = i;
    }

    if (hit >= 0) {
        const TLockCell& cell = m_Cells[static_cast<size_t>(hit)];
        float px, py;
        if (hitBit == 1 || hitBit == 2) {
            px = static_cast<float>(cell.column);
            // Where the path meets the cell's column: from (0.2, 1.2) to (-0.1, 0.9) with px = 0,
            // py is 1.2 - 0.2 = 1.0.
            py = dx != 0.0f ? m_fBugY + dy * (px - m_fBugX) / dx : m_fBugY;
        } else {
            py = static_cast<float>(cell.row);
            px = dy != 0.0f ? m_fBugX + dx * (py - m_fBugY) / dy : m_fBugX;
        }
        // Snapping to the lattice point keeps rounding errors from adding up over a run; the rest
        // of this step's travel is dropped.
        nx = RoundHalfUp(px);
        ny = RoundHalfUp(py);
        m_iLastHitCell = hit;
        int& d = m_iDirection;
        switch (hitBit) {
        case 1: d = d == 1 ? 0 : d == 2 ? 3 : d; break;
        case 2: d = d == 0 ? 1 : d == 3 ? 2 : d; break;
        case 8: d = d == 2 ? 1 : d == 3 ? 0 : d; break;
        case 4: d = d == 0 ? 3 : d == 1 ? 2 : d; break;
        }
        OnCellHit(hit);
    }

    // Tested before the bounce counter, so a last bounce that presses the last button still wins.
    const bool boardWon = m_iLevel >= 0 && m_iLevel < kLevels &&
                          static_cast<int>(m_PressedButtons.size()) >= ButtonsToPress(m_iLevel);
    if (boardWon) {
        m_bRunning = false;
        m_iLevel += 1;
        OnBoardWon();
        LoadLevel();
    } else if (m_iBouncesLeft <= 0) {
        m_bRunning = false;
        OnRunLost();
        LoadLevel();
    }

    m_fBugX = nx;
    m_fBugY = ny;
    ShowBoard();
}

void TBugLockBoard::OnCellHit(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Cells.size()))
        return;
    // A copy: a reference would dangle if the PlayCellHit hook rebuilt m_Cells. A button hit twice
    // counts once in the set but costs two bounces.
    const TLockCell cell = m_Cells[static_cast<size_t>(index)];
    if (!cell.buttonName.empty())
        m_PressedButtons.insert(cell.buttonName);
    PlayCellHit(cell);
    m_iBouncesLeft -= 1;
    ShowBoard();
}
