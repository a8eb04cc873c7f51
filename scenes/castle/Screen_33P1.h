#pragma once
// TScreen_33P1: the relief behind the castle wall. Sixteen parts on two rings of eight places;
// two parts of one ring change places, each turning the shorter way, until every part stands
// at its own place and the secret door opens. Part 3 never moves.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_33P1 : public TPuzzleScene {
public:
    static constexpr int kPlaces = 16, kRingSize = 8, kFixedPart = 3;
    static constexpr float kSwapSeconds = 0.6f;
    static const int kStartBoard[kPlaces];

    TScreen_33P1();
    bool IsWon() const override { return m_iCurState == 2; }

    int m_iPos2CellID[kPlaces]; // the part at each place (saved)
    int m_iSelected = -1;       // the place of the first click, -1 none (not saved, kept between visits)
    float m_fSwapStart = 0.0f;  // game time the running swap began, 0 none (not saved)
    int m_iMovingA = 0, m_iMovingB = 0;
    float m_fAFrom = 0.0f, m_fATo = 0.0f, m_fBFrom = 0.0f, m_fBTo = 0.0f;

    // The place index of a place spot's name ("POS_01" is 0), -1 for any other name.
    static int PlaceOf(const std::string& widget);
    // Every part once, part 3 at its own place and every part in its own ring: a board that
    // can be played (a damaged save's board is refused).
    static bool PlayableBoard(const int board[kPlaces]);
    // The first place holding part c (0 when none does).
    int PosOf(int c) const;
    bool IsSolved() const;
    void ClickPlace(int place);
    void Swap(int selected, int clicked);
    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
};
