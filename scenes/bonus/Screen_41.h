#pragma once
// TScreen_41: the room with the flying machine, the heavy bureau and the portal paintings. The
// solid bar frees the dry brush behind the bureau; the yellow paint and the dry brush make the
// orange brush in the basin of zoom 1; the winding handle in zoom 2 (the mini frame) starts the
// machine, which uncovers the painting scrap; the lens reveals the way to the puzzle 41P1.
#include "scenes/common/LocationScene.h"

#include <memory>

class TScreen_41 : public TLocationScene {
public:
    TScreen_41();
    ~TScreen_41() override;

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bYellowPaintUsed = false;
    bool m_bDrybrushUsed = false;
    bool m_bTasselOllTaken = false;
    bool m_bSSUsed = false;
    bool m_bSolidBarUsed = false;
    bool m_bWindingHandleUsed = false;
    bool m_bPaintingScrapTaken = false;
    bool m_bDryBrushTaken = false;

    void Leave() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    bool IsSecondSightAvailable() override;

    void OnZ2UseWindingHandleEnd();
    void OnZoom2Closed();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool Zoom1WorkOpen() const;
    // The scrap is laid out once the machine has run and the mini frame is closed; the frame's
    // on-closed step is not saved, so the entry lays it out from the flags as well.
    void RegisterScrapIfDue();
    std::unique_ptr<ThxFunctorBase> m_zoom2Closed; // the mini frame runs it but does not own it
};
