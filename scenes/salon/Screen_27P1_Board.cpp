/*
 * Holds the rules of the sliding bars, from their start cells to the test that the board is empty.
 * A drag runs through GrabBar, DragBy and ReleaseBar in that order: the first fixes the range of
 * free cells, the second moves the bar within it and the third rounds it to a cell. AdvanceBars
 * must run regularly, as released bars and those sent out move only by their springs. Rules read
 * the rounded position of a bar, while drags and exits set its target.
 */
#include "scenes/salon/Screen_27P1_Board.h"

#include <algorithm>
#include <cmath>

namespace {

// The cells string has one digit per cell: 1 is solid and 0 is a gap. In a horizontal bar, 2 lets
// a crossing bar's first cell stand there and 3 its last. In a vertical bar, 4 and 5 do the same.
struct TBarRow {
    int kind;
    const char* name;
    int column, row;
    const char* cells;
    int exitColumn, exitRow;
};
constexpr int H = TGateBar::kHorizontal, V = TGateBar::kVertical;
// In the order of the save's indices.
constexpr TBarRow kBarTable[TGateBoard::kBars] = {
    {H, "X01", 8, 2, "111011", -5, 2},   {H, "X02", 2, 1, "021101", 14, 1},   {H, "X03", 11, 4, "111", 14, 4},
    {H, "X04", 7, 4, "111", -2, 4},      {H, "X05", 6, 6, "11011", -4, 6},    {H, "X06", 1, 3, "210101", 14, 3},
    {H, "X07", 1, 5, "01010", -4, 5},    {H, "X08", 1, 8, "1131311", 14, 8},  {H, "X15", 6, 7, "11111111", 14, 7},
    {V, "X09", 13, 6, "141", 13, -2},    {V, "X10", 1, 3, "1111", 1, -3},     {V, "X11", 5, 2, "1111111", 5, -6},
    {V, "X12", 8, 1, "101011", 8, -5},   {V, "X13", 11, 2, "11511", 11, -4},  {V, "X14", 3, 1, "111111", 3, 9},
};

// Both ends belong to the ranges, so 1 to 3 and 3 to 5 overlap.
bool Overlap(int a0, int a1, int b0, int b1)
{
    return a0 <= b1 && b0 <= a1;
}

} // namespace

TGateBar::TGateBar(int kind, std::string name, int column, int row, std::string cells)
    : kind(kind), name(std::move(name)), cells(std::move(cells))
{
    for (hxSpring* s : {&x, &y}) {
        s->k = 100.0f;
        s->d = 20.0f;
    }
    RestAt(column, row);
}

int TGateBar::Cell(float position)
{
    // A cast alone would round toward zero and go wrong left of the board: -0.6 must give -1, not
    // 0.
    return int(std::floor(position + 0.5f));
}

void TGateBar::RestAt(int column, int row)
{
    x.position = x.target = float(column);
    y.position = y.target = float(row);
    x.velocity = y.velocity = 0.0f;
}

bool TGateBar::Blocks(const TGateBar& other, const TGateBar& moving, int column, int row)
{
    const int ox = other.CellX(), oy = other.CellY();
    const int m = other.Length(), n = moving.Length();
    if (other.kind == kHorizontal && moving.kind == kHorizontal)
        return oy == row && Overlap(ox, ox + m - 1, column, column + n - 1);
    if (other.kind == kVertical && moving.kind == kVertical)
        return ox == column && Overlap(oy, oy + m - 1, row, row + n - 1);
    if (other.kind == kHorizontal) {
        // The moving bar is vertical: it crosses the other's row at its own column.
        if (column < ox || column > ox + m - 1 || oy < row || oy > row + n - 1)
            return false;
        // X01 starts at column 8 with "111011", so at column 11 the index is 3, a gap, and X13 may
        // cross there. X02 has a 2 at column 3, where X14 may stand only with its first cell on
        // row 1.
        const char c = other.cells[size_t(column - ox)];
        return !(c == '0' || (c == '2' && row == oy) || (c == '3' && row + n - 1 == oy));
    }
    if (ox < column || ox > column + n - 1 || row < oy || row > oy + m - 1)
        return false;
    // X13 has a 5 on row 4. X04, three cells long, may stand at column 9, as its last cell is then
    // 11, but not at column 10.
    const char c = other.cells[size_t(row - oy)];
    return !(c == '0' || (c == '4' && column == ox) || (c == '5' && column + n - 1 == ox));
}

TGateBoard::TGateBoard()
{
    ResetBoard();
}

void TGateBoard::ResetBoard()
{
    m_vBars.clear();
    for (const TBarRow& b : kBarTable)
        m_vBars.emplace_back(b.kind, b.name, b.column, b.row, b.cells);
    m_iSelectedBar = -1;
    m_iDragMin = m_iDragMax = 0;
}

int TGateBoard::BarIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_vBars.size(); ++i)
        if (m_vBars[i].name == name)
            return int(i);
    return -1;
}

// A low of 1 - n or a high one past the board lets the whole bar leave on that side. X01 on row 2
// has six cells and gets -5 to 8, so it can leave only to the left. Columns with 1 to 9 - n have
// no way out.
void TGateBoard::SideRange(const TGateBar& bar, int& low, int& high)
{
    const int n = bar.Length();
    if (bar.kind == TGateBar::kHorizontal) {
        const int row = bar.CellY();
        if (row == 1 || row == 3 || row == 7 || row == 8)
            low = 1, high = 14;
        else if (row == 2 || row == 5 || row == 6)
            low = 1 - n, high = 14 - n;
        else
            low = 1 - n, high = 14;
        return;
    }
    const int column = bar.CellX();
    if (column == 1 || column == 5 || column == 8 || column == 11 || column == 13)
        low = 1 - n, high = 9 - n;
    else if (column == 3)
        low = 1, high = 9;
    else if (column == 2 || column == 4 || column == 6 || column == 7 || column == 9 || column == 10 || column == 12)
        low = 1, high = 9 - n;
    else
        low = 1 - n, high = 9;
}

bool TGateBoard::FreeAt(int index, int along) const
{
    const TGateBar& bar = m_vBars[size_t(index)];
    const bool horizontal = bar.kind == TGateBar::kHorizontal;
    const int column = horizontal ? along : bar.CellX();
    const int row = horizontal ? bar.CellY() : along;
    for (size_t i = 0; i < m_vBars.size(); ++i)
        if (int(i) != index && TGateBar::Blocks(m_vBars[i], bar, column, row))
            return false;
    return true;
}

bool TGateBoard::GrabBar(const std::string& name)
{
    // An unknown name also drops an earlier grab, as the index becomes -1.
    m_iSelectedBar = BarIndex(name);
    if (m_iSelectedBar < 0)
        return false;
    const TGateBar& bar = m_vBars[size_t(m_iSelectedBar)];
    // At its start X04 stands on column 7 and gets the range 6 to 8: at 9 it would hit X03, and at
    // 5 it would hit X11.
    const int p = bar.kind == TGateBar::kHorizontal ? bar.CellX() : bar.CellY();
    int low = 0, high = 0;
    SideRange(bar, low, high);
    // The range never jumps over a bar: every cell on the way must be free.
    m_iDragMax = p;
    for (int q = p + 1; q <= high && FreeAt(m_iSelectedBar, q); ++q)
        m_iDragMax = q;
    m_iDragMin = p;
    for (int q = p - 1; q >= low && FreeAt(m_iSelectedBar, q); --q)
        m_iDragMin = q;
    return true;
}

void TGateBoard::DragBy(float dx, float dy)
{
    if (m_iSelectedBar < 0 || m_iSelectedBar >= int(m_vBars.size()))
        return;
    TGateBar& bar = m_vBars[size_t(m_iSelectedBar)];
    const bool horizontal = bar.kind == TGateBar::kHorizontal;
    hxSpring& s = horizontal ? bar.x : bar.y;
    // The limit applies at each call, so movement past it is lost and the bar answers at once when
    // the mouse turns back. A move of 32 pixels is half a cell.
    s.target = std::clamp(s.target + (horizontal ? dx : dy) / kDragPixels, float(m_iDragMin), float(m_iDragMax));
    // The bar sits under the mouse, without the spring's lag.
    s.position = s.target;
}

void TGateBoard::ReleaseBar()
{
    // Only the target is rounded, so the spring eases the bar onto its cell: 7.5 goes to 8. The
    // range ends are whole cells, so rounding can't leave the range.
    if (m_iSelectedBar >= 0 && m_iSelectedBar < int(m_vBars.size())) {
        TGateBar& bar = m_vBars[size_t(m_iSelectedBar)];
        bar.x.target = float(TGateBar::Cell(bar.x.target));
        bar.y.target = float(TGateBar::Cell(bar.y.target));
    }
    m_iSelectedBar = -1;
}

void TGateBoard::AdvanceBars(float dt)
{
    dt = std::min(dt, 0.1f);
    for (TGateBar& bar : m_vBars) {
        UpdateSpring(bar.x, dt);
        UpdateSpring(bar.y, dt);
    }
}

bool TGateBoard::AreAllBarsRemoved() const
{
    for (const TGateBar& bar : m_vBars) {
        const bool horizontal = bar.kind == TGateBar::kHorizontal;
        const int first = horizontal ? bar.CellX() : bar.CellY();
        // X04 at column -2 has its last cell at 0 and counts as removed.
        const int last = first + bar.Length() - 1;
        if (!(last < 1 || first > (horizontal ? kColumns : kRows)))
            return false;
    }
    return true;
}

void TGateBoard::SendBarsOut()
{
    // Bars and table rows are paired by index. Blocking isn't checked, so the bars may slide
    // through each other.
    for (size_t i = 0; i < m_vBars.size() && i < std::size(kBarTable); ++i) {
        m_vBars[i].x.target = float(kBarTable[i].exitColumn);
        m_vBars[i].y.target = float(kBarTable[i].exitRow);
    }
    m_iSelectedBar = -1;
}
