#pragma once
// TScreen_18: the hall of the secret lodge. The column shard starts the knight column puzzle in
// the hall, whose solution opens the wall; the second sight there bares the vase and the mosaic
// hideout (scene 18P1). Zoom 1 holds the emerald ring puzzle, the X keyhole and the print
// for the rune mould; zoom 2 the liquid nitrogen. Once the stone of 18P1 is taken the hall's
// cut-scene plays and the game goes to the hub.
#include "scenes/lodge/LodgeHall.h"
#include "studio/hxMotion.h"

#include <array>
#include <string>

class TScreen_18 : public TLodgeLocation {
public:
    static constexpr int kGems = 7;
    static constexpr int kPieces = 4;
    // Where the knight column pieces start, in thirds of a turn.
    static constexpr float kLeftStart[kPieces] = {0.0f, 2.0f, 1.0f, 2.0f};
    static constexpr float kRightStart[kPieces] = {0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr float kPieceStiffness = 1000.0f;
    static constexpr float kPieceSnap = 1.0f;

    TScreen_18();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    float m_fSkipPassedTime = 0.0f;   // the knight columns' skip time (saved whole)
    float m_fZ1SkipPassedTime = 0.0f; // the emerald ring's skip time (saved whole)
    bool m_bZ2TargetClicked = false;
    bool m_bTongsUsed = false; // scene 19 reads it
    bool m_bLiquidNitrogenTaken = false;
    bool m_bSSZ1Used = false;
    bool m_bEmeraldUsed = false;
    bool m_bXKeyUsed = false;
    bool m_bXKeyClicked = false;
    bool m_bMoltenWaxUsed = false;
    bool m_bWaterBucketUsed = false;
    bool m_bRuneMouldTaken = false;
    bool m_bZ1Pressed[kGems] = {}; // gem n is lit: entry n - 1
    bool m_bColumnShardUsed = false;
    bool m_bSSUsed = false;
    int m_iVaseClickCnt = 0;
    bool m_bTrailer1Played = false; // the hub's first villain catch follows it

    // Not saved: the pieces keep their turn while the program runs and start from the table
    // when the scene objects are made again.
    std::array<hxSpring, kPieces> m_aLeftPieces;
    std::array<hxSpring, kPieces> m_aRightPieces;
    float m_fLastUpdateTime = 0.0f;

    // A piece's place on its turn, in [0, 3); 1 is the place that completes the knight.
    static float PiecePlace(float position);
    static bool IsPieceAligned(float position);
    bool AreColumnsAligned() const;

    // ---- the emerald ring (zoom 1) ----
    void StartEmeraldPuzzle();
    bool AreAllEmeraldsLit() const;
    void ClickGem(int n);
    void SolveEmeraldPuzzle();
    void OnEmeraldSkip();

    // ---- the knight columns (the hall) ----
    void StartColumnPuzzle();
    void ClickPiece(bool left, int k);
    void SolveColumnPuzzle();
    void OnColumnSkip();

    void OnTongsUsed();
    void OnTrailerEnd();

    std::string GetClueKey() override { return "task_loc_19_Knights_code_5"; }
    bool IsSecondSightAvailable() override;
    void SaveState() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;
    void ShowZoom(int k, bool open, bool animated) override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;

private:
    void SetUpPieces();
    // Leaves for a state, keeping the knight columns' skip time spent.
    void LeaveFor(int state);
    int MosaicState() const;
    bool MosaicsUsed() const;
    // Zoom 1 holds something to do now (its hint and pending-work rules).
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool HallHasWork() const;
    std::string ColumnText() const;

    TLodgeSkip m_ringSkip;
    TLodgeSkip m_columnSkip;
    TTrailer* m_pTrailer1 = nullptr;
};
