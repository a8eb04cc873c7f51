#pragma once
// TScreen_15: the street before the lodge. The drain gives the wooden handle, the handle opens
// the church, the statue's leaves, rune panel and mould move the statue off the lodge door,
// whose broken lion door-knocker is assembled by dragging its parts, and the cellar door's
// rope and chain give the noose and the way down. The members other scenes read are public.
#include "scenes/common/LocationScene.h"

class TScreen_15 : public TLocationScene {
public:
    // The knocker parts are entries 2..7 of the arrays; 0 and 1 belong to no part.
    static constexpr int kFirstPart = 2, kLastPart = 7, kPartEntries = 8;
    // The mouse point a dragged part follows is kept within this box.
    static constexpr float kDragMinX = 310, kDragMaxX = 720, kDragMinY = 260, kDragMaxY = 600;
    // A part snaps when it lies closer than this to its place on both axes.
    static constexpr float kSnapDistance = 10;

    TScreen_15();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bZoom5 = false;
    bool m_bIronRingTaken = false;
    bool m_bZ3SSUsed = true; // nothing changes it; the leaf hints require it
    bool m_bZ4SSUsed = false;
    bool m_bLeafRemoved[3] = {false, false, false};
    bool m_bRuneMouldUsed = false;
    bool m_bPatternChainsTaken = false;
    bool m_bScissorsUsed = false; // scenes 17 and 19 read it
    bool m_bLiquidNitrogenUsed = false;
    bool m_bOpenDoorClicked = false;
    bool m_bNooseTaken = false;
    bool m_bZ1LatticeOnceClicked = false;
    bool m_bHookUsed = false;
    bool m_bNooseUsed = false;
    bool m_bHandleTaken = false;
    bool m_bWoodenHandleUsed = false;
    bool m_bWoodenHandleClicked = false;
    float m_vZ4PartX[kPartEntries] = {};
    float m_vZ4PartY[kPartEntries] = {};
    bool m_bZ4PartDone[kPartEntries] = {};
    int m_iSelPart = 0; // the part being dragged, 0 none
    bool m_bIronRingUsed = false;
    bool m_bIronRingClicked = false;
    bool m_bStatueGoPlayed = false;
    bool m_bStatueGoStarted = false;
    bool m_bZ3ClickPlayed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnStatueGoEnd();
    void OnUseSSEnd();
    // The part the drag may move: the selected one when it is a knocker part not yet in place.
    int DraggedPart() const;
    // Moves the dragged part centred on the (clamped) mouse point and snaps it when close.
    void DragPartTo(float mouseX, float mouseY);
    bool AllPartsPlaced() const;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void StartStatueIfPressed();
    void PlacePart(int part);
    void ScissorsUsed();
    void CloseStatueZoomIfEmpty();
    void ClickLattice(const std::string& carried);
    void ClickChurchDoor(const std::string& carried);
    void ClickKnocker(const std::string& carried);
    void ClickLensSpot();
    bool ClickLeaf(const std::string& name);
    bool HintInOpenZoom(int zoom, bool& result);
    // The open work of each zoom's chain, as the hint and the pending question see it.
    bool DrainOpen() const;
    bool ChurchOpen() const;
    bool StatueOpen() const;
    bool LodgeOpen() const;
    bool CellarOpen() const;
    bool LeafLeft() const;
    int FirstPartNotPlaced() const;
};
