#pragma once
// TScreen_34: the bottom of the well below the castle. The torch from the ritual hall lights
// it and shows the ghost of an old man; the crowbar breaks his ring and the lens reads his
// sign, the code of the hall's dials. The grappling hook found in the well's hidden objects
// holds on the rusty stairs: the way up to the hall.
#include "scenes/castle/CastleScenes.h"

class TScreen_34 : public TCastleLocation {
public:
    TScreen_34();

    // Saved members, in save order.
    bool m_bZoom1 = false, m_bZoom2 = false;
    bool m_bStairsClicked = false;
    bool m_bGrapplingHookUsed = false;
    bool m_bTorchlight2Used = false;
    bool m_bZ1OnceVisited = false;
    bool m_bZ2SSUsed = false;
    bool m_bCrowbarUsed = false;

    // The dome of the ritual hall is stopped (scene 35's dial code).
    static bool DomeStopped();

    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    // Zoom 1 greets once with the well's line, zoom 2 on every opening with the ghost's plea.
    void ShowZoom(int k, bool open, bool animated) override;
    bool MakeHint() override;
    bool IsSecondSightAvailable() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnComeToConsciousnessEnd();
    void OnUseTorchlight2End();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    bool Zoom1Work() const;
    bool Zoom2Work() const;
};
