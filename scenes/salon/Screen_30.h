#pragma once
// TScreen_30: the beauty salon of the poisoner. The Black Widow takes the heroine for the boy
// of the bar and waits for her cocktail; the manicure table (zoom 1) takes the poisoned
// cocktail, the wall board (zoom 2) gives the relief code and a crystal. The cocktail, a
// cut-scene and the lure end the chapter with the way back to the hub. The members other
// scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <memory>
#include <string>
#include <vector>

class ThxFunctorBase;

class TScreen_30 : public TSalonLocation {
public:
    TScreen_30();
    ~TScreen_30() override;

    // The lure's cut-scene has finished: the salon chapter is finished (the hub and the
    // chapter rule read it).
    bool m_bTrailer1Played = false;

    // Saved members, in save order (with the one above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bPoisonessCocktailUsed = false;
    bool m_bManicureKnifeTaken = false;
    bool m_bTrailer1Playing = false;
    bool m_bPencilUsed = false;
    bool m_bChiselUsed = false;
    bool m_bCrystalTaken = false;
    bool m_bSSUsed = false;
    int m_iInfoClicked = 0; // 0 none, 1 once, 2 twice (the spot is gone)

    bool IsSecondSightAvailable() override { return !m_bSSUsed; }
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnZ1UsePcEnd();
    void OnZoom1ClosedAfterCocktail();
    void OnTrailer1End();
    void OnBlackWidowLureEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void OnSceneEnterComplete() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void GreetAsTheVillain();
    void StartLureCutScene();
    // The cocktail stands on the table and the lure it leads to has not begun.
    bool CocktailSetDown() const;
    bool TableWorkOpen() const;
    bool BoardWorkOpen() const;

    std::unique_ptr<ThxFunctorBase> m_zoom1Closed;
};
