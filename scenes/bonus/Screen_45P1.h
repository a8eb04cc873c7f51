#pragma once
// TScreen_45P1: the faint sketch of the painter's workshop. Renewed with the coal pencil, its
// 12 x 9 grid of 60-pixel cells is covered in one stroke, three levels each with its own cells
// drawn in advance; each finished level takes one illusion out of scene 45, which reads the state
// word (0 pencil not used, 1..3 the level drawn, 4 the last level's win plays, 5 solved).
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_45P1 : public TPuzzleScene {
public:
    static constexpr int kColumns = 12, kRows = 9, kLevels = 3;
    static constexpr int kLastLevelWon = 4, kSolved = 5;
    static const char* const kPatterns[kLevels][kRows];

    TScreen_45P1();

    std::string m_strField[kRows];   // the board being drawn: 'X' drawn, '0' free
    std::string m_bInitField[kRows]; // the current level's pattern (saved)
    int m_iCurCol = -1, m_iCurRow = -1;

    // The column or row of a layout point; -1 outside the grid.
    static int ColumnFromX(int x);
    static int RowFromY(int y);
    // A saved row is used only when it is 12 characters of 'X' and '0'.
    static bool ValidRow(const std::string& row);
    bool IsBoardComplete() const;
    void StartNextLevel();
    void ResetLevel();
    void OnLevelComplete();
    void OnWinLevel3End();
    void RefreshBoard() { UpdateParticles(); }

    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState >= 1 && m_iCurState <= kLevels; }
    bool IsWon() const override { return m_iCurState == kSolved; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    bool Drawing() const { return IsPlayable() && m_iCurCol >= 0 && m_iCurRow >= 0; }
};
