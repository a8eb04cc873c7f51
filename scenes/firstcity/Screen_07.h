#pragma once
// TScreen_07: the city street with the newspaper boy, the gas lantern and its pigeon, the
// oiler, and the way on to the theatre square. The members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TScreen_07 : public TLocationScene {
public:
    TScreen_07();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bCoinTaken = false; // the story chooser reads it ("ProgressScr7")
    bool m_bDoorClosedClicked = false;
    bool m_bRuchkClicked = false;
    bool m_bLanternTaken = false;
    bool m_bWritingFeatherTaken = false;
    bool m_bMatchesUsed = false;
    bool m_bToyBallUsed = false;
    bool m_bWalletUsed = false;
    bool m_bStepLadderUsed = false;
    bool m_bOilerTaken = false;
    int m_iBoyPhraseState = 0; // idle loops since the last cry
    int m_iBoyIdleCnt = 1;     // idle loops before the next cry
    int m_iBoyPhraseID = 0;    // cries so far
    bool m_bZoom2Closed = false;
    float m_fNextDoveTime = 0.0f; // game time of the next pigeon flight, 0 none (not saved)

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnBoyAnimationEnd();
    void OnUseMoneyEnd();
    void OnUseMatchesEnd();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool LanternWorkOpen() const;
    void CloseZoom1IfDone();
};
