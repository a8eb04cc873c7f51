#pragma once
// TScreen_08: the theatre square with the ticket kiosk, the periodicals and the viewfinder, the
// ways to the poster stand, the two puzzles and the mansion.
#include "scenes/common/LocationScene.h"

class TScreen_08 : public TLocationScene {
public:
    // The viewfinder's travel, in frames of its MOVE animation, and its speed per second.
    static constexpr float kTravelEnd = 120.0f;
    static constexpr float kTravelSpeed = 100.0f;
    static constexpr float kLongestStep = 0.1f; // seconds of one update at most

    TScreen_08();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bCoinUsed = false;
    bool m_bZ2CodeFound = false;
    bool m_bKnifeUsed = false;
    bool m_bNewspaperClicked = false;
    bool m_bLetterSheetTaken = false;
    bool m_bBlueBeardBjetBudkuPlayed = false;
    int m_iMoveCode = 0;       // 1 forward, -1 back, 0 still
    float m_fCurFrame = 0.0f;  // the viewfinder's position, 0..kTravelEnd (saved whole)
    float m_fLastUpdateTime = 0.0f;
    float m_fNextDoveTime = 0.0f; // 0: no dove due (not saved)

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnTargetObjectMouseEnter(hxCallbackArgs* args) override;
    void OnTargetObjectMouseLeave(hxCallbackArgs* args) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnBlueBeardKioskEnd();
    void OnCodeShown();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool PeriodicalsOpen() const;
    bool ViewfinderOpen() const;
    bool PosterStandPending();
    int MannequinState() const;
    bool PosterPuzzleDone() const;
    void MoveViewfinder(float dt);
};
