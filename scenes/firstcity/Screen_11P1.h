#pragma once
// TScreen_11P1: the shadow picture. Eight glass shards stand in twelve places before a light;
// each is carried and put down until every shard stands in its own place and their shadows
// make the picture of a man. Scene 11 reads the state.
#include "scenes/common/PuzzleScene.h"

#include <array>
#include <string>

class TScreen_11P1 : public TPuzzleScene {
public:
    static constexpr int kPlaces = 12, kShards = 8, kBoard = 16;
    // The place no shuffle or drop ever touches.
    static constexpr int kFixedPlace = 8;
    static constexpr int kDropGapFrames = 5; // no pick-up this soon after a drop

    TScreen_11P1();

    bool m_bGlassShardUsed = false;
    // Entry i (1..12): the shard in place i, 0 none; entries 0 and 13..15 stay 0.
    std::array<int, kBoard> m_iMap{};
    int m_iLastDropFrame = 0;
    struct TPoint {
        float x = 0, y = 0;
    };
    std::array<TPoint, kShards + 1> m_fShadowOffset{}; // 1..8: shadow minus place, from the layout
    std::array<TPoint, kPlaces + 1> m_fSlotPos{};      // 1..12: where PIECE_{i} stands

    // The board as the scene object is made: shards 1..8 in their places, then 64 exchanges.
    static std::array<int, kBoard> ShuffledBoard();
    // Shards 1..8 each once in places 1..12, nothing anywhere else.
    static bool ValidBoard(const std::array<int, kBoard>& board);
    // The place whose snap point St{i} is nearest to (x, y); ties go to the lower number.
    int NearestPlace(float x, float y) const;
    bool IsSolved() const;
    void RefreshPieces() { UpdateParticles(); }
    void StartPuzzle();
    void SolvePuzzle();
    void PlayGlassSound();

    void LoadState(bool flagsOnly) override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == 1; }
    bool IsWon() const override { return m_iCurState == 2; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;

private:
    // A drop of the carried shard of place source at the mouse point; false when refused.
    bool Drop(int source, float x, float y);
};
