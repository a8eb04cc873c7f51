#pragma once
// TScreen_29: the bar where a boy works, with its kitchen. The poisoned coffee and a pencil
// lie on the bar table (zoom 2); the kitchen (zoom 3) is opened with the handle, its gas lit
// with the lens and a match, its water boiled into a dye with the onion peels; the cupboard
// (zoom 4) holds champagne, a wine glass and a magnet. After the explosion in the salon of
// scene 38 the boom plays here once. The members other scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <memory>
#include <string>
#include <vector>

class ThxFunctorBase;

class TScreen_29 : public TSalonLocation {
public:
    TScreen_29();
    ~TScreen_29() override;

    bool m_bLens2Used = false;     // the lens lit the gas burner (scene 26 reads it)
    bool m_bGloveUsed = false;     // the glove took the dye out of the pan (scene 28 reads it)
    bool m_bBoomAniPlayed = false; // the boom has played (the yard's search and the salon read it)

    // Saved members, in save order (with the three above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bChampagneTaken = false;
    bool m_bZ4DoorClosedClicked = false;
    bool m_bWineGlassTaken = false;
    bool m_bMagnetTaken = false;
    bool m_bPencilTaken = false;
    bool m_bZoom2OnceOpened = false;
    bool m_bZoom2OnceClosed = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;
    bool m_bKitchenDoorHandleUsed = false;
    bool m_bBucket2Taken = false;
    bool m_bChiselTaken = false;
    bool m_bWaterBucket2Used = false;
    bool m_bWaterBoiledPlayed = false;
    bool m_bOnionPeelUsed = false;
    bool m_bDyeStuffTaken = false;
    bool m_bUseMatchPlayed = false;
    bool m_bSugarBasinTaken = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnBoomAniEnd();
    void OnZ2ZoomEnterEnd();
    void OnZoom2Opened();
    void OnZoom2Closed();
    void OnUseMatchEnd();
    void OnUseWaterBucket2End();
    void OnUseGlove2End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void OnSceneEnterComplete() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override { return OwnWorkOpen(); }
    std::vector<int> OpenExits() override;

private:
    void StartBoyCutScene(int ordinal);
    void ClickPan();
    void BoilIfReady();
    bool KitchenPointed() const; // zoom 3's steps that point at a spot
    bool KitchenWorkOpen() const;
    bool CupboardWorkOpen() const;
    bool OwnWorkOpen() const;

    std::unique_ptr<ThxFunctorBase> m_zoom2Opened, m_zoom2Closed;
};
