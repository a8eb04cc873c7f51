#pragma once
// TScreen_35P1: the rings of the protective circle. Three concentric rings of 17 segments
// turn together when one is dragged and exchange segments within a ring by two clicks; the
// circle is breached when each ring's special segment (segment 6) stands straight below the
// centre. Scene 35 reads m_iCurState and asks HasPendingActions.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_35P1 : public TPuzzleScene {
public:
    static constexpr int kRings = 3;
    static constexpr int kSegments = 17;
    static constexpr int kSpecialSegment = 6;
    static constexpr float kCentreX = 518.0f, kCentreY = -670.0f;
    static constexpr float kMaxDragAngle = 0.8727f; // radians, the dragged ring's limit
    static constexpr float kClickAngle = 0.05f;     // radians: a smaller turn is a click

    TScreen_35P1();
    bool IsWon() const override { return m_iCurState == 2; }

    // The ring under a layout point by its distance from the centre, -1 outside the bands.
    static int RingAt(float x, float y);
    // The start board: v = i - 8, with each ring's special segment elsewhere.
    static void StartBoard(int values[kRings][kSegments]);
    // "1_01" .. "3_17": the widget of segment i of ring r.
    static std::string SegmentWidget(int ring, int segment);

    bool IsAligned(int ring) const;
    bool IsSolved() const;
    // The slot offset of a segment (-8..8): it stands in slot v + 8.
    int Value(int ring, int segment) const { return m_iValue[ring][segment]; }
    int DraggedRing() const { return m_iDragRing; }
    int SelectedRing() const { return m_iSelRing; }
    int SelectedSegment() const { return m_iSelSegment; }

    float m_fAngle[kRings] = {0, 0, 0}; // radians, saved as "m_fAngle0" .. "m_fAngle2"

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    std::string TaskText() const override;
    void OnSkip() override;

    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

protected:
    void RegisterObjects() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;

private:
    // The rings' angles from their angles at the press, the dragged ring c turned by t
    // (the others turn with it as the circle's gears do).
    void TurnRings(int c, float t);
    void ClickSegment(int ring);
    void PlayRingAnimations();

    int m_iValue[kRings][kSegments] = {};
    int m_iDragRing = -1;
    float m_fPressX = 0.0f, m_fPressY = 0.0f;
    float m_fAngleAtPress[kRings] = {0, 0, 0};
    int m_iSelRing = -1, m_iSelSegment = -1;
    bool m_bAlignedAtPress[kRings] = {false, false, false};
};
