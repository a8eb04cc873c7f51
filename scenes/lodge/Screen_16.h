#pragma once
// TScreen_16: the chapel. The tasty food lies about, the scraper takes the wax, the curtain
// hides zoom 1 (the stone book and the candlestick place that gives the X key), and zoom 2's
// three archangels take the sword, the spear and the stone book and then release the amber
// sphere.
#include "scenes/common/LocationScene.h"

class TScreen_16 : public TLocationScene {
public:
    TScreen_16();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bStoneBookTaken = false;
    bool m_bXKeyTaken = false;
    bool m_bMonkCandlestickUsed = false;
    bool m_bColumnShardTaken = false;
    bool m_bSwordUsed = false;
    bool m_bSpearUsed = false;
    bool m_bStoneBookUsed = false;
    int m_iAnglesDone = 0; // statue attribute animations ended (0..3)
    bool m_bAmberSphereTaken = false;
    bool m_bTastyFoodTaken = false;
    bool m_bScraperUsed = false;
    bool m_bOpenShtorkClicked = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnScraperUsed();
    void OnAttributeGiven();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    bool BookNicheOpen() const;
    bool StatuesOpen() const;
    // Registers an item of a zoom; hidden from picking while the zoom is closed.
    void AddZoomItem(int zoom, const char* widget, const char* inventoryWidget, const char* name);
};
