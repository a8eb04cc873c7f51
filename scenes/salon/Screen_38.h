#pragma once
// TScreen_38: the beauty salon in Prague where the cocktail that lures the Black Widow is
// mixed. The first click sets off an explosion that sends the heroine back to the bar; then
// the glass, the basin and the lemon are set in place, the shaker takes champagne, lemon
// juice, gin, sugar and ice, and the glass takes the cocktail, the poison and the dye. The
// members the bar reads are public.
#include "scenes/salon/SalonScenes.h"

#include <string>
#include <vector>

class TScreen_38 : public TSalonLocation {
public:
    TScreen_38();

    // Saved members, in save order.
    bool m_bS38Clicked = false;
    bool m_bPostBoxKeyTaken = false;
    bool m_bWineGlassUsed = false;
    bool m_bSugarBasinUsed = false;
    bool m_bLemonUsed = false;
    bool m_bManicureKnifeUsed = false;
    bool m_bGinBottleUsed = false;
    bool m_bChampagneUsed = false;
    bool m_bSugarUsed = false;
    bool m_bIceUsed = false;
    bool m_bShakerClicked = false;
    bool m_bLvlLemonUsed = false;
    bool m_bPoisonUsed = false;
    bool m_bDyeStuffUsed = false;
    bool m_bGlassPoisonessCocktailTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;

    void OnBoomEnd();

protected:
    void RegisterObjects() override;
    void SelectSceneMusic() override {}
    void OnSceneEnterComplete() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    void ClickShaker();
    void ClickCocktail();
    bool AllInTheShaker() const;
    // The first of the hint's steps 4 to 15 that holds: whether work is left, the spot the
    // hint points at and its second spot (none while the poisoned cocktail waits).
    struct TCocktailStep {
        bool work = false;
        const char* spot = nullptr;
        const char* second = nullptr;
    };
    TCocktailStep NextCocktailStep() const;
    // Points the hint at the next step's spots; answers whether work is left.
    bool HintCocktailStep();
};
