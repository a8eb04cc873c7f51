#pragma once
// TScreen_09: the street before Blue Beard's mansion, with the tree, the front door and the hat
// shop window. The members other scenes read are public.
#include "scenes/common/LocationScene.h"

#include <memory>

class TScreen_09 : public TLocationScene {
public:
    TScreen_09();
    ~TScreen_09() override;

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bToyBallTaken = false;
    bool m_bBranchClicked = false;
    bool m_bLanternUsed = false;
    bool m_bMansionKeyTaken = false;
    bool m_bLeafClicked[4] = {false, false, false, false};
    bool m_bSSUsed = false;
    bool m_bTheaterInvitationUsed = false;
    bool m_bMansionKeyUsed = false;
    bool m_bPinUsed = false;
    int m_iHatSet = 2; // hat shape on the stand, 1..3
    bool m_bRectangularGlassTaken = false;
    int m_iDSet = 0; // parts on the stand, 0 none
    int m_iLSet = 0;
    int m_iPSet = 0;
    bool m_bHatTaken = false;
    bool m_bStepLadderTaken = false;
    bool m_bCatRunPlayed = false;
    bool m_bBlueBeardPlayed = false;
    bool m_bGotoTheaterPlayed = false;
    bool m_bScr09Z2Clicked = false;
    bool m_bBBGotoTheaterPlayed = false;
    bool m_bBBBlueBeardAngryPlayed = false;

    // The bonnet on the stand is shape 1 with D1, L1 and P1.
    bool BonnetComplete() const { return m_iHatSet == 1 && m_iDSet == 1 && m_iLSet == 1 && m_iPSet == 1; }
    // The hat window still holds something to do with what the player has.
    bool HatWindowHasWork() const;

    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    // The window's pane covers the glass and the bonnet's parts until the pin opens its catch.
    bool CanHintPickableObject(std::string widgetName) override;
    void ShowZoom(int k, bool open, bool animated) override;
    std::string GetClueKey() override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed && m_bZoom2; }

    void OnUseTheaterInvitationEnd();
    void OnInvitationZoomClosed();
    void OnGotoTheaterEnd();
    void OnBlueBeardAngryEnd();
    void OnSecondSightEnd();
    void OnUsePinEnd();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool TreeHasWork() const;
    bool DoorHasWork() const;
    void ClickHatStand();
    void DropPart(const std::string& carried);
    void CompleteBonnet();
    void UpdateHatShop();
    void StartDeparture();
    std::unique_ptr<ThxFunctorBase> m_invitationZoomClosed;
};
