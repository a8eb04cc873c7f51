#pragma once
// TScreen_47: the salon with the electrified trap. The curtain hides Katherine's trap before the
// portal painting; the rubber gloves move its cables aside and open the colour puzzle 47P1. In the
// desk's close-up the ornate handle opens the drawer, whose box gives the nail file and then the
// reference sketch the puzzle needs. Once the puzzle is solved the way to the music store opens.
#include "scenes/common/LocationScene.h"

class TScreen_47 : public TLocationScene {
public:
    TScreen_47();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bOrnateHandleUsed = false;
    bool m_bBoxClicked = false;
    bool m_bNailFileTaken = false;
    bool m_bPictureTaken = false;
    bool m_bRubberGlovesUsed = false;
    bool m_bCurtainClosedClicked = false;


    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void ClickCurtain();
    void ClickCables();
    void ClickDrawer();
    void OpenBox();
    // A desk step whose item is already in hand or needs none.
    bool DeskWorkLeft() const;
};
