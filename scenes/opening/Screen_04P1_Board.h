#pragma once
// The board of the mechanical-bug lock: a lattice of diagonal lines (columns 0..8, rows 0..6,
// points with column + row odd), edge walls and buttons, interior obstacles, the three
// boards, dragging and turning the bug, its run and bounces and the sequence of boards.
// Pure logic: what the scene shows and plays goes through the protected hooks.
#include "scenes/common/SceneText.h"

#include <set>
#include <string>
#include <vector>

struct TLockCell {
    int kind = 0; // moves it stops: 1 left, 2 right, 4 down, 8 up
    int column = 0;
    int row = 0;
    std::string buttonName; // "" for a wall or obstacle
};

class TBugLockBoard {
public:
    static constexpr int kLevels = 3;
    static constexpr float kSpeed = 5.0f;     // board units a second along the diagonal
    static constexpr float kMaxStep = 0.1f;   // longest time step of one frame
    static constexpr float kTolerance = 0.1f; // board units
    static constexpr int kStartCell = 84;     // column 4, row 5
    static constexpr int kStartDirection = 3;

    virtual ~TBugLockBoard() = default;

    // A crossing's code: 16 x row + column.
    static int CellCode(int column, int row) { return 16 * row + column; }
    static int CodeColumn(int code) { return code % 16; }
    static int CodeRow(int code) { return code / 16; }
    // Layout pixels of a board point.
    static void CellToScreen(float column, float row, float& x, float& y);
    // The unit vector of a direction 0..3 (right-down, left-down, left-up, right-up).
    static void GetDirectionVector(int direction, float& ux, float& uy);
    // The bug sprite's "Rotate" in degrees.
    static int DirectionRotation(int direction) { return 225 - 90 * direction; }
    static int BouncesAllowed(int level);
    static int ButtonsToPress(int level);
    static std::string WinAnimation(int wonLevels);
    static std::string LossAnimation(int level);
    // The press animation of a button, "" for a name too short to carry the "knopk" suffix.
    static std::string PressAnimation(const std::string& buttonName);

    void ClearCells() { m_Cells.clear(); }
    void AddCell(int kind, int column, int row, const std::string& buttonName);
    // Builds the board of m_iLevel, or ends the puzzle once the third board is won.
    void LoadLevel();
    // Code of the free crossing nearest to a layout point; 0 when none is free.
    int FindNearestFreeCrossing(float x, float y) const;
    // The bug on the pointer jumps to the nearest free crossing.
    void DragBugTo(float x, float y);
    void RotateBug();
    void StartRun();
    // The time step and, while running, one move of the bug.
    void UpdateRun(float gameTime);
    // A bounce off m_Cells[index].
    void OnCellHit(int index);

    std::vector<TLockCell> m_Cells;
    std::set<std::string> m_PressedButtons;
    bool m_bRunning = false;
    int m_iBugCell = kStartCell;
    int m_iDirection = kStartDirection;
    int m_iLevel = 0;
    int m_iLastHitCell = -1;
    float m_fBugX = 0.0f;
    float m_fBugY = 0.0f;
    int m_iBouncesLeft = 0;
    float m_fLastUpdateTime = 0.0f;
    bool m_bBugCaptured = false;

protected:
    // The board's picture changed (bug, direction, counter).
    virtual void ShowBoard() {}
    virtual void PlayCellHit(const TLockCell& /*cell*/) {}
    // m_iLevel already counts the won board; the next board is built right after.
    virtual void OnBoardWon() {}
    virtual void OnRunLost() {}
    virtual void OnPuzzleSolved() {}
};

