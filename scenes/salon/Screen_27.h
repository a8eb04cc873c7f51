#pragma once
// TScreen_27: the bridge by the river. The book of zoom 1 opens with second sight and three
// crystals; rope and bucket make a well at the river (zoom 2) that brings up the tool box's
// ring handle and the water bucket; behind the curtain of zoom 3 lies a poisoned man, the
// wire picks the door open (rope and wedge) and the ring handle opens the tool box. The gate
// puzzle opens the way to the street. The members other scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <string>
#include <vector>

class TScreen_27 : public TSalonLocation {
public:
    static constexpr int kCrystals = 3;

    TScreen_27();

    bool m_bWireUsed = false; // the wire opened the locked door (scenes 26 and 28 read it)

    // Saved members, in save order (with the one above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZ1SSUsed = false;
    bool m_bCrystalUsed[kCrystals] = {false, false, false};
    bool m_bBookPages3Taken = false;
    bool m_bGinBottleTaken = false;
    bool m_bShtoraClicked = false;
    bool m_bRopeTaken = false;
    bool m_bWedgeTaken = false;
    bool m_bOvalTabletUsed = false;
    bool m_bOnionPeelTaken = false;
    bool m_bBallerinaTaken = false;
    bool m_bRopeUsed = false;
    bool m_bBucketUsed = false;
    bool m_bOvalTabletTaken = false;
    bool m_bWaterBucketTaken = false;
    bool m_bZ2HandleClicked = false;

    bool IsSecondSightAvailable() override { return m_bZoom1 && !m_bZ1SSUsed; }
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnUseCrystalEnd();
    void OnUseRopeOrBucketEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    int GateState() const; // the gate puzzle's step
    bool AllCrystalsIn() const;
    bool BookWorkOpen() const;
    bool RiverWorkOpen() const;
    bool DoorWorkOpen() const;
    void ClickCrystalSocket();
    void ClickRiver();
    void CloseDoorZoomIfDone();
};
