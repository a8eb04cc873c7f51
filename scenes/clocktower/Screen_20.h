#pragma once
// TScreen_20: the town street blocked by the crashed trolleybus, with its control panel (the
// power-cable puzzle), the hat and wedge high on a house front (zoom 1) and the broken axle
// with the toolbox (zoom 2). The members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TTrailer;

class TScreen_20 : public TLocationScene {
public:
    static constexpr const char* kHammer = "inventory_hammer2";
    static constexpr const char* kHackSaw = "inventory_hack-saw";
    static constexpr const char* kBeam = "inventory_beam";
    static constexpr const char* kMetalPin = "inventory_metal_pin";
    static constexpr const char* kSlingshot = "inventory_slingshot";
    static constexpr const char* kWheel = "z2_wheel_ani"; // the wheel carried on the cursor

    TScreen_20();

    bool m_bHammer2Used = false; // the trolleybus is fixed (20P1, 22 and 24 read it)
    bool m_bHackSawUsed = false; // the wedge was sawn loose (22 reads it)
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZ2TClicked = false;
    bool m_bHammer2Taken = false;
    bool m_bRubberTaken = false;
    bool m_bBeamUsed = false;
    bool m_bTongs2Taken = false;
    bool m_bMetalPinUsed = false;
    bool m_bWheelUsed = false;
    bool m_bTrolleybus2OutPlayed = false;
    bool m_bSlingshotUsed = false;
    bool m_bHatTaken = false;
    bool m_bPointedWedgeTaken = false;
    bool m_bTrailer1Played = false;
    bool m_bTrolleybusFixedPlayed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnTrailer1End();
    void OnBoxFallEnd();
    void OnTrolleybusFixedEnd();
    // The power-cable puzzle's step (0 when it is not there).
    static int PanelState();

protected:
    void RegisterObjects() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    // A zoom step the player can take now (the hint rows that point or wait).
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool Zoom1Hint();
    bool Zoom2Hint();
    void CloseZoom2IfDone();
    void UseOnAxle(const std::string& carried);

    TTrailer* m_pTrailer1 = nullptr;
};
