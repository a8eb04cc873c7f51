#pragma once
// TScreen_51: the frozen room. Three uses of the gas jet melt the ice before the portal
// painting, the rune pairs of puzzle 51P1; once that is solved the way on to the bonus hub
// (scene 52) shows. The gas jet stays in the inventory for scene 45.
#include "scenes/common/LocationScene.h"

class TScreen_51 : public TLocationScene {
public:
    static constexpr const char* kGasJet = "inventory_CE_gas-jet";
    static constexpr int kMeltSteps = 3;

    TScreen_51();

    // Saved members, in save order.
    int m_iGasJetUsed = 0; // uses of the gas jet on the ice; kMeltSteps and more: melted


    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool IceLeft() const { return m_iGasJetUsed < kMeltSteps; }
    void Melt();
};
