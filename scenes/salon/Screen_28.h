#pragma once
// TScreen_28: the street before the beauty salon. The post box (zoom 1) gives the letter,
// the string and a relief part; the thorn bush (zoom 2, in the mini frame) a bone and a
// crystal; the advertisement case (zoom 3) the glove and the salon's history; the side door
// (zoom 4) opens on the bar and the salon's door (zoom 5) on the salon. The members other
// scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <string>
#include <vector>

class TScreen_28 : public TSalonLocation {
public:
    TScreen_28();

    bool m_bWireUsed = false;   // the wire lifted the case's catch (scenes 26 and 27 read it)
    bool m_bGlove2Used = false; // the glove cleared the thorns (scene 29 reads it)

    // Saved members, in save order (with the two above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bZoom5 = false;
    bool m_bSpade2Used = false;
    bool m_bBoneTaken = false;
    bool m_bCrystalTaken = false;
    bool m_bBarKeyUsed = false;
    bool m_bStickTaken = false;
    bool m_bZ4Key01Clicked = false;
    bool m_bGloveTaken = false;
    bool m_bPostBoxKeyUsed = false;
    bool m_bPostBoxKeyClicked = false;
    bool m_bLetterConvertClicked = false;
    bool m_bLetterClicked = false;
    bool m_bManicureKnifeUsed = false;
    bool m_bStringTaken = false;
    bool m_bReliefPartTaken = false;
    bool m_bBellClicked = false;
    bool m_bStringUsed = false;
    bool m_bDoorOpenClicked = false;
    bool m_bPage5Removed = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;

    void OnBlackWidowLetterEnd();
    void OnManicureKnifeEnd();
    void OnZ4DoorEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void OnSceneEnterComplete() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool PostBoxWorkOpen() const;
    bool BushWorkOpen() const;
    bool CaseWorkOpen() const;
    bool SideDoorWorkOpen() const;
    bool SalonDoorWorkOpen() const;
    void CloseCaseIfDone();
    void ClickPostBox();
    void ClickSalonDoorHandle();
};
