#pragma once
// The gate's board: fifteen bars on 13 columns and 8 rows, each dragged only along its own
// length; a bar crossing another is stopped unless that one has a gap or a notch at the
// crossing. Plain logic apart from the scene, so every rule is checked without a game.
#include "studio/hxMotion.h"

#include <string>
#include <vector>

struct TGateBar {
    enum TKind { kHorizontal = 0, kVertical = 1 };

    TGateBar(int kind, std::string name, int column, int row, std::string cells);

    int kind;
    std::string name;
    hxSpring x; // column of the first cell
    hxSpring y; // row of the first cell
    std::string cells;

    int Length() const { return int(cells.size()); }
    // The cell a position stands on: 0.5 rounds up.
    static int Cell(float position);
    int CellX() const { return Cell(x.position); }
    int CellY() const { return Cell(y.position); }
    // Puts the bar at rest on a cell.
    void RestAt(int column, int row);
    // Whether `other` keeps `moving` from standing with its first cell at (column, row).
    static bool Blocks(const TGateBar& other, const TGateBar& moving, int column, int row);
};

class TGateBoard {
public:
    static constexpr int kColumns = 13;
    static constexpr int kRows = 8;
    static constexpr int kBars = 15;
    // Mouse pixels per cell of a drag.
    static constexpr float kDragPixels = 64.0f;

    TGateBoard();

    // The bars at their starts, nothing dragged.
    void ResetBoard();
    // Grabs the bar of that name: its range is what its side allows and no other bar blocks
    // on the way. False (nothing grabbed) when no bar has the name.
    bool GrabBar(const std::string& name);
    // The grabbed bar follows a mouse move of (dx, dy) pixels within its range.
    void DragBy(float dx, float dy);
    // The grabbed bar comes to rest on its nearest cell; nothing is grabbed after.
    void ReleaseBar();
    // Every spring advances (dt capped at 0.1 s).
    void AdvanceBars(float dt);
    // No bar has a cell on the board.
    bool AreAllBarsRemoved() const;
    // Every bar slides to its way out.
    void SendBarsOut();
    // The index of a bar by name, -1 when none.
    int BarIndex(const std::string& name) const;
    // The range of first cells the side of the board lets a bar take.
    static void SideRange(const TGateBar& bar, int& low, int& high);

    std::vector<TGateBar> m_vBars;
    int m_iSelectedBar = -1;
    int m_iDragMin = 0;
    int m_iDragMax = 0;

private:
    bool FreeAt(int index, int along) const;
};
