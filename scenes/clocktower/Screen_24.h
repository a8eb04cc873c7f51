#pragma once
// TScreen_24: the riverside with the fishing boy. The bicycle pouch (zoom 1) holds the
// slingshot, the river bank (zoom 2, once the boy has his bait) gives the shots, the rod and
// what it fishes up, and the workshop door (zoom 3) opens on the beam and the way in. The
// members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TTrailer;

class TScreen_24 : public TLocationScene {
public:
    TScreen_24();

    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer2Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Played = false;
    bool m_bZ3DoorOnceClicked = false;
    bool m_bPointWedgeUsed = false;
    bool m_bHammerUsed = false; // the door is knocked open (the hammer rule reads it)
    bool m_bBeamTaken = false;
    bool m_bSieveUsed = false;
    bool m_bMusketShotsTaken = false;
    bool m_bFishingLineUsed = false;
    bool m_bFishingHookUsed = false;
    bool m_bFishingRodTaken = false;
    bool m_bSharpKnifeUsed = false;
    bool m_bLedgerBaitUsed = false;
    bool m_bFishingRodUsed1 = false;
    bool m_bFishingRodUsed2 = false;
    bool m_bOldBootTaken = false;
    bool m_bClockFaceTaken = false;
    bool m_bReedPipeTaken = false; // the workshop's bench lines read it
    bool m_bZ1OpenClicked1 = false;
    bool m_bZ1OpenClicked2 = false;
    bool m_bElasticRubberUsed = false;
    bool m_bSlingshotTaken = false;
    bool m_bHackSawTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

    void OnTrailer1End();
    void OnTrailer2End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool Zoom3HasWork() const;
    bool BoyHasWork() const;
    bool Zoom1Hint();
    bool Zoom2Hint();
    bool Zoom3Hint();
    void StartBoyCutScene(int ordinal);
    void ClickDoor(const std::string& carried);
    void ClickRiver(const std::string& name, const std::string& carried);
    void CloseZoom2IfDone();

    TTrailer* m_pTrailer1 = nullptr;
    TTrailer* m_pTrailer2 = nullptr;
};
