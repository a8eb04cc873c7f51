#pragma once
// TScreen_10: the hall of Blue Beard's mansion, with the casket, the blocked door with its bird
// window, the second-sight corner and the glass-cutting place. The members other scenes read
// are public.
#include "scenes/common/LocationScene.h"

class TScreen_10 : public TLocationScene {
public:
    TScreen_10();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bKnifeClicked = false; // kept in the record, never set
    bool m_bImagePieceUsed = false;
    bool m_bShkatulkKrishkClicked = false;
    bool m_bKnifeTaken = false;
    bool m_bSealRingTaken = false;
    bool m_bGlassUsed = false;
    bool m_bBirdTemplateUsed = false;
    bool m_bGlassCutterUsed = false;
    bool m_bBirdTaken = false;
    bool m_bLetterSheetUsed = false;
    bool m_bKnifeUsed = false;
    bool m_bBirdUsed = false;
    bool m_bUpRoundClicked = false; // the door is open
    bool m_bBirdTemplateTaken = false;
    bool m_bSSUsed = false;
    bool m_bZ3SSUsed = false;
    int m_iZ3ClickCounter = 0; // 0..3
    bool m_bColoredGlassShardTaken = false;

    static constexpr int kZ3Clicks = 3;

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    bool IsSecondSightAvailable() override;

    void OnKnifeCutEnd();
    void OnDoorOpened();
    void OnBirdCut();
    void OnSecondSightEnd();
    void OnPoltergeistStarted();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool CasketHasWork() const;
    bool DoorHasWork() const;
    bool CornerHasWork() const;
    bool CuttingHasWork() const;
    void ClickCuttingPlace();
    void ClickDoor(const std::string& name);
    void CloseZoomForGood(int k);
};
