#pragma once
// TScreen_20P1: the trolleybus's control panel. The cover, the STOP lever and two cuts of the
// nippers free the burnt wires; then two cable clips, point-mirrored about the board's centre,
// are dragged through five levels of obstacles until they swap ends; the GO lever starts the
// motor once the trolleybus is fixed.
#include "scenes/common/PuzzleScene.h"

#include <array>
#include <string>

class TScreen_20P1 : public TPuzzleScene {
public:
    static constexpr int kColumns = 19, kRows = 13;
    static constexpr float kGridLeft = 242, kGridTop = 75, kGridWidth = 665, kGridHeight = 455;
    static constexpr float kMinX = 266, kMaxX = 883, kMinY = 99, kMaxY = 506;
    static constexpr float kMirrorX = 1149, kMirrorY = 605; // blue = (kMirrorX - x, kMirrorY - y)
    static constexpr float kClipHalf = 20;
    static constexpr float kGoalRadius = 20;
    static constexpr int kFirstLevel = 1, kLastLevel = 5, kConnected = 6, kMotorStarted = 7;
    using TGrid = std::array<std::string, kRows>;

    TScreen_20P1();

    bool m_bCut2Playing = false; // the second cut has started (the nippers rule reads it)
    bool m_bCoverClicked = false;
    bool m_bLeverStopClicked = false;
    bool m_bCut1Played = false;
    bool m_bCut2Played = false;
    TGrid m_sObstacleRows;   // the current level's grid (not saved: rebuilt from the level)
    int m_iDraggedClip = 0;  // 0 none, 1 red, 2 blue
    float m_vClipPos[2] = {kMinX, kMinY}; // the red clip's centre

    // The grid of a level 1..5; empty rows for any other number.
    static TGrid LevelGrid(int level);
    // Whether a clip centred there touches an obstacle of the grid.
    static bool Touches(const TGrid& grid, float cx, float cy);

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState >= kFirstLevel && m_iCurState <= kLastLevel; }
    bool IsWon() const override { return m_iCurState == kMotorStarted; }
    std::string TaskText() const override;
    void OnSkip() override;

    void NextLevel();
    void Finish();
    void OnCut1End() { m_bCut1Played = true; }
    void OnCut2End();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;

private:
    void UseNippers();
    void ResetClips();
};
