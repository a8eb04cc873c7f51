#pragma once
// TScreen_41P1: the damaged portal painting beside the flying machine. The orange brush and the
// painting scrap repair it first; then ten pieces are exchanged with their neighbours until each
// place holds its home piece, and the picture opens as a portal to scene 46. Scene 41 reads the
// repairs and the state word (2 solved).
#include "scenes/common/PuzzleScene.h"

#include <memory>
#include <string>

class TScreen_41P1 : public TPuzzleScene {
public:
    static constexpr int kPieces = 10;
    static constexpr int kWaiting = 0, kInPlay = 1, kSolved = 2;
    static constexpr float kSwapSeconds = 0.3f;
    // The neighbours of each place, places counted from 1; 0 ends a row.
    static const int kNeighbours[kPieces][6];
    // The piece that belongs at each place 0..9.
    static const int kHomePiece[kPieces];

    TScreen_41P1();
    ~TScreen_41P1() override;

    bool m_bOrangeBrushUsed = false;
    bool m_bPaintingScrapUsed = false;
    int m_iSelCell = 0;                // selected piece 1..10, 0 none
    int m_iPointID[kPieces + 1] = {};  // [k]: the place 0..9 piece k lies at (index 0 unused)
    float m_vPointX[kPieces + 1] = {}; // [k]: the position of piece k
    float m_vPointY[kPieces + 1] = {};
    float m_fSwapStart = 0.0f; // game time the running exchange began, 0 none (not saved)
    int m_iSwapFrom = 0, m_iSwapTo = 0;

    // Whether two places (0..9) lie next to each other.
    static bool AreNeighbours(int placeA, int placeB);
    bool IsSolved() const;
    // A click on piece k (1..10).
    void ClickPiece(int k);
    void StartPuzzle();
    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

    // An exchange under way is saved as done: the turn itself is never saved.
    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == kInPlay; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    void OnRepairEnd();
    void OnWinEnd();
    void ResetPlaces();
    void FinishSwap();
};
