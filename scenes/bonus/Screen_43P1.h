#pragma once
// TScreen_43P1: the bead game of the toy shop. Neighbouring beads are exchanged; runs of three or
// more of one colour vanish, the beads above fall and new ones drop in from the top. The wrapped
// picture piece (a 2 x 2 block) moves right and down as the beads beside and below it go; in the
// bottom-right corner it is taken into the inventory. Scene 43 reads the state word (2 solved).
#include "scenes/common/PuzzleScene.h"

#include <string>
#include <vector>

class TScreen_43P1 : public TPuzzleScene {
public:
    static constexpr int kColumns = 10, kRows = 11; // rows 0..10, row 0 above the board
    static constexpr int kCellColumns = 12, kCellRows = 13;
    static constexpr int kCells = kCellColumns * kCellRows;
    static constexpr int kEmpty = -1, kBlockColour = 5;
    static constexpr int kSolved = 2;
    static constexpr int kWinX = 8, kWinY = 9;
    enum TBoardState { kIdle = 0, kExchange = 1, kExchangeBack = 2, kVanishing = 3, kFalling = 4 };
    static constexpr float kExchangeSeconds = 0.2f, kVanishSeconds = 0.1f, kFallSeconds = 0.05f;

    struct TCell {
        int colour = kEmpty;
        std::string name; // the bead widget shown here, "" when empty
        int wx = 0, wy = 0; // the numbers of the bead widget's name
    };

    TScreen_43P1();
    bool IsWon() const override { return m_iCurState == kSolved; }

    // The board table: rows 1..10, one letter a column (A blue .. D red).
    static const char* const kBoardTable[10];
    // "t03_07"
    static std::string BeadName(int wx, int wy);
    static int Index(int c, int r) { return kCellRows * c + r; }

    TCell m_cells[kCells];
    unsigned char m_match[kCells] = {};
    int m_fallRow[kColumns] = {};
    int m_iBlockX = 0, m_iBlockY = 1;
    int m_selC = -1, m_selR = -1;
    int m_boardState = kIdle;
    int m_aC = 0, m_aR = 0, m_bC = 0, m_bR = 0; // exchange cells: A clicked, B selected
    float m_stateTime = 0.0f;
    std::vector<TCell> m_pool; // beads off the board, last in first out

    TCell& Cell(int c, int r) { return m_cells[Index(c, r)]; }
    const TCell& Cell(int c, int r) const { return m_cells[Index(c, r)]; }
    bool UnderBlock(int c, int r) const;
    // Flags every run of three or more; answers whether one was found.
    bool FindMatches();
    // Takes the flagged beads into the pool; the block may move right.
    void Vanish();
    // One row of falling in every column with a hole, refilled from the pool.
    bool FallStep();
    // The layout position of a cell's bead now.
    void CellPosition(int c, int r, float now, float& left, float& top) const;
    void SetUpBoard();
    void ClickBead(const std::string& name);
    // One step of the exchange / vanish / fall machine.
    void StepBoard(float now);
    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

    void ResetPuzzle() override;
    bool CanResetPuzzle() override { return true; }
    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;

private:
    void OnWinEnd();
    // Whether the saved board is whole and every bead widget is on it at most once.
    bool ReadBoard(const class TiXmlElement* inner);
    // The beads whose widgets are on no cell of the board become the pool again.
    void RebuildPool();
    bool HasHoles() const;
};
