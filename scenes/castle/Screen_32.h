#pragma once
// TScreen_32: the road below the castle, where a giant bat scares the horse. A firecracker is
// built from what a chest and a book of fireworks give, lit at a lamp and thrown at the bat;
// the antidote cures the horse and the way to the castle wall opens.
#include "scenes/castle/CastleScenes.h"

class TScreen_32 : public TCastleLocation {
public:
    TScreen_32();

    // Saved members, in save order.
    bool m_bZoom1 = false, m_bZoom2 = false, m_bZoom3 = false;
    bool m_bArrowUsed = false;
    bool m_bBowTaken = false;
    bool m_bChestKeyUsed = false;
    bool m_bOilBottleTaken = false;
    bool m_bTweezersUsed = false;
    bool m_bLongFuseTaken = false;
    bool m_bFunnelUsed = false;
    bool m_bFunnelTaken = false; // the gunpowder poured through the funnel has run out
    bool m_bFirecrackerCylinderTaken = false;
    bool m_bBookOpenClicked = false;
    bool m_bChestKeyTaken = false;
    bool m_bZ1Gunpowder2Used = false;
    bool m_bZ2Gunpowder2Used = false;
    bool m_bZ1BurningFuseUsed = false;
    bool m_bZ2BurningFuseUsed = false;
    bool m_bFirecrackerCylinderUsed = false;
    bool m_bRoundPlateUsed = false;
    bool m_bFirecrackerTaken = false;
    bool m_bRoundPlateTaken = false, m_bGunpowderTaken = false;
    bool m_bFireCrackerUsed = false;
    bool m_bAntidotUsed = false;
    bool m_bOpenLampClicked = false;
    bool m_bLongFuseUsed = false, m_bTorchUsed = false;

    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    bool MakeHint() override;
    // The castle wall first, then the square; the chapter map goes on to the wall.
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnBatsFlyEnd();
    void OnFirecrackerBoomEnd();
    void OnUseAntidoteEnd();
    void OnBurningFuseEnd();
    void OnTorchEnd();
    void OnZ1UseGunpowder2End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;

private:
    void ThrowFirecracker(bool withSound);
    void ClickFirecrackerScheme(const std::string& carried);
    void ClickLamp(const std::string& carried);
    bool KeyholeStepInBar() const;
    bool FirecrackerStepInBar() const;
    bool Zoom1Work() const;
    bool Zoom2Work() const;
    bool Zoom3Work() const;
};
