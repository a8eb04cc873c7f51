#pragma once
// TScreen_27P1: the gate-bars puzzle before the street. The wedge holds the gate's chain,
// then the bars are dragged off the board one at a time; solved, the puzzle leads on to the
// street. The board's rules are TGateBoard's.
#include "scenes/common/PuzzleScene.h"
#include "scenes/salon/Screen_27P1_Board.h"

class TScreen_27P1 : public TPuzzleScene, public TGateBoard {
public:
    static constexpr int kBeforeWedge = 0, kMovingBars = 1, kSolved = 2;

    TScreen_27P1();

    bool m_bWedgeUsed = false;
    float m_fGrabX = 0.0f, m_fGrabY = 0.0f;
    float m_fLastUpdateTime = 0.0f;

    bool IsPlayable() const override { return m_iCurState == kMovingBars; }
    bool IsWon() const override { return m_iCurState == kSolved; }
    std::string TaskText() const override;
    void OnSkip() override;
    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;

    void Finish();

protected:
    void RegisterObjects() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    // The bars' cells as the save writes them.
    int m_iSavedCell[kBars][2] = {};
};
