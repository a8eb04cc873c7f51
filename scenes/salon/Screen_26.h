#pragma once
// TScreen_26: the yard with the dog, reached from the hub. The dog guards the lens (zoom 1);
// the hanging key, the leaves, the fire and the spade are in zoom 2; the rock and the hole
// with the kitchen door handle in zoom 3. The leaf fire opens the way into the yard's
// hidden-object scene. The members other scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <string>
#include <vector>

class TScreen_26 : public TSalonLocation {
public:
    TScreen_26();

    bool m_bWireUsed = false; // the stick was wired to the blade (scenes 27 and 28 read it)
    bool m_bLensUsed = false; // the leaves were set on fire with the lens (scene 29 reads it)

    // Saved members, in save order (with the two above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bMagnetUsed = false;
    bool m_bKitchenDoorHandleTaken = false;
    bool m_bRockClicked = false;
    bool m_bBoneUsed = false;
    bool m_bLensTaken = false;
    bool m_bBarKeyAniClicked = false;
    bool m_bClick1Removed = false;
    bool m_bClick2Removed = false;
    bool m_bClick3Removed = false;
    bool m_bBarKeyTaken = false;
    bool m_bStickUsed = false;
    bool m_bSpadeTaken = false;
    bool m_bBurnPlayed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    // The yard's work asks only the bridge; the chapter map reaches the hub as well.
    void CollectScreens(std::vector<int>& visited) override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnBurnEnd();
    void OnZ2UseLensEnd();
    void OnKeyDropDownEnd();
    void OnZ1ClickDogEnd();
    void OnZ1LoopAfterStartEnd();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void ClickDog();
    void ClickSpade();
    void RakeLeaves(int layer);
    void CloseLeafZoomIfDone();
    bool HiddenObjectSceneOpen();
    bool DogWorkOpen() const;
    bool LeafZoomPointed() const; // zoom 2's steps that point at a spot
    bool LeafZoomWorkOpen() const;
    bool HoleWorkOpen() const;
};
