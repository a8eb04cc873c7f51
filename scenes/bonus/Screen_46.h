#pragma once
// TScreen_46: the street before the closed shop. The scissors cut the parcel's ribbon and free a
// roll of sausages for the cat of scene 42; the ways lead to the shop front (42) and the salon
// (47). The hidden-object scene 42H1 reads the sausage.
#include "scenes/common/LocationScene.h"

class TScreen_46 : public TLocationScene {
public:
    TScreen_46();

    // Saved members, in save order.
    bool m_bScissorsUsed = false;
    bool m_bSausageTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;
};
