#pragma once
// TScreen_23P1: the clock mechanism at the top of the tower. Twelve faces in three rows; the
// missing face is put in, then each row's four minute hands are dragged to 12 o'clock, some
// hands turning others of their row with them.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_23P1 : public TPuzzleScene {
public:
    static constexpr int kRows = 3, kHands = 4;
    static constexpr int kWaiting = 0, kFinished = 4;
    static constexpr float kSolvedWithin = 0.1f;

    TScreen_23P1();

    bool m_bClockFaceUsed = false;
    float m_fRotate[kRows][kHands] = {}; // radians, 0 at 12 o'clock, counter-clockwise
    float m_vCentre[kRows][kHands][2] = {};
    int m_iDraggedHand = 0;

    // The hand's angle for the mouse at (dx, dy) from its centre.
    static float AngleTowards(float dx, float dy);
    // The angle reduced to one turn, -pi < a <= pi.
    static float ReduceDelta(float delta);
    // The nearest quarter turn, 0 .. 2 pi.
    static float SnapHand(float angle);
    // Whether the hand `from` (1..4) of a row (1..3) turns the hand `to`.
    static bool Turns(int row, int from, int to);
    static std::string HandWidget(int row, int hand);

    bool IsRowSolved() const;
    void PlayLevelAnimation();
    void OnLevelEnd();

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    bool MakeHint() override;
    void GoBack() override;
    bool CanGoBack() override { return m_iCurState == 1; }
    bool IsPlayable() const override { return m_iCurState >= 1 && m_iCurState <= kRows; }
    bool IsWon() const override { return m_iCurState == kFinished; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;

private:
    bool LevelAnimationPlaying() const;
    void DragHand();
};
