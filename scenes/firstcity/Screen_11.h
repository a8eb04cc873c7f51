#pragma once
// TScreen_11: the room with the globe, the curtain before the shadow puzzle, and the gobelin
// that hides the secret door to scene 12. The members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TScreen_11 : public TLocationScene {
public:
    TScreen_11();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bKnifeUsed = false;
    bool m_bImagePieceTaken = false;
    bool m_bInkPotTaken = false;
    bool m_bPinClicked = false;
    bool m_bSealRingUsed = false; // the secret door is open
    bool m_bMsg1Shown = false;
    bool m_bCurtainClicked = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnCurtainOpened();
    void OnPoltergeistStarted();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    // The shadow puzzle is solved (its state 2 or more).
    bool ShadowSolved() const;
    bool GobelinHasWork() const;
    bool GlobeHasWork() const;
};
