#pragma once
// TScreen_54: the police car in front of Blue Beard's closed house. The blue piece of the code
// machine lies in the view; in the close-up of the car the screwdriver frees the klaxon (the
// horn), the lock pick opens the car and its box closet holds the red piece. Once the horn and
// the red piece are taken the close-up closes for good.
#include "scenes/common/LocationScene.h"

class TScreen_54 : public TLocationScene {
public:
    TScreen_54();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bKlaxonTaken = false;
    bool m_bScrewdriverUsed = false;
    bool m_bPicklockUsed = false;
    bool m_bBoxClosetClicked = false;
    bool m_bRedPuzzleTaken = false;
    bool m_bBluePuzzleTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    // The close-up's next step, in the order the hint takes them (0: nothing left there).
    enum class TZoomWork { None, Bolt, Klaxon, Lock, BoxCloset, RedPiece };
    TZoomWork NextZoomWork() const;
    bool ZoomDone() const { return m_bKlaxonTaken && m_bRedPuzzleTaken; }
    void OnZoomItemTaken();
};
