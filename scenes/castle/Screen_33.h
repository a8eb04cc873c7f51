#pragma once
// TScreen_33: the snowy outer wall of the castle. A bonfire of frozen boards boils water that
// thaws a halberd out of the ice; the halberd cuts down the canvas the lens showed, over the
// relief puzzle; once the relief is solved the burning torch lights the passage behind it,
// which drops the heroine into the well.
#include "scenes/castle/CastleScenes.h"

class TScreen_33 : public TCastleLocation {
public:
    TScreen_33();

    // Saved members, in save order.
    bool m_bZoom1 = false, m_bZoom2 = false, m_bZoom3 = false, m_bZoom4 = false;
    bool m_bHelmetTaken = false;
    bool m_bBoard14Clicked = false, m_bBoard25Clicked = false, m_bBoard36Clicked = false;
    bool m_bOilBottleUsed = false;
    bool m_bZ1TorchlightUsed = false, m_bZ3TorchlightUsed = false;
    bool m_bHelmetWithSnowUsed = false;
    bool m_bBoilingWaterTaken = false;
    bool m_bBannerClicked = false;
    bool m_bStoneClicked = false;
    bool m_bHelmetUsed = false;
    bool m_bMetalVSignTaken = false;
    bool m_bBowUsed = false;
    bool m_bArrowTaken = false;
    bool m_bMetalVSignUsed = false;
    bool m_bTorchTaken = false;
    bool m_bBoilingWaterUsed = false;
    bool m_bHalberdTaken = false;
    bool m_bZ3SSUsed = false;
    bool m_bHalberdClicked = false;
    bool m_bHalberdUsed = false;


    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    void ShowZoom(int k, bool open, bool animated) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnZ1ClickBoardEnd();
    void OnUseHelmetEnd();
    void OnZ1UseHelmetWithSnowEnd();
    void OnZ3UseSSEnd();
    void SwitchToScreen34();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    bool AllBoardsAway() const { return m_bBoard14Clicked && m_bBoard25Clicked && m_bBoard36Clicked; }
    void ClickSnowdrift(const std::string& name, const std::string& carried);
    void ClickCanvas(const std::string& carried);
    void TakeBoards(bool& flag, const char* animation, const char* first, const char* second);
    bool Zoom1Work() const;
    bool Zoom2Work() const;
    bool Zoom3Work();
};
