#pragma once
// TScreen_19: the upper floor of the lodge. Zoom 1 is the fireplace (jar, wax, tongs, amber
// sphere), zoom 2 the panel of sixteen twirl buttons that the second sight reveals (behind it
// the lodge amulet's recess and the sealed scroll), zoom 3 the side-room door with its
// ventlight and the water tap. In the main view a hungry boy tells his story in three
// cut-scenes.
#include "scenes/lodge/LodgeHall.h"

#include <memory>
#include <string>

class TScreen_19 : public TLodgeLocation {
public:
    static constexpr int kButtons = 16;
    // The buttons pressed in the one set that opens the panel.
    static constexpr bool kTwirlPattern[kButtons] = {true, true,  true, false, true, false, true,  false,
                                                     true, true,  false, true, true, true,  false, false};

    TScreen_19();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    float m_fSkipPassedTime = 0.0f; // the twirl panel's skip time (saved whole)
    bool m_bTongsTaken = false;
    bool m_bJarUsed = false;
    bool m_bWaxUsed = false;
    bool m_bTongsUsed = false;  // scene 18 reads it
    bool m_bTongs2Used = false; // scene 18 reads it
    bool m_bMoltenWaxTaken = false;
    bool m_bAmberSphereUsed = false;
    bool m_bSalamanderStatuetteTaken = false;
    bool m_bSSUsed = false;
    bool m_bZ2SSUsed = false;
    bool m_bLodgeAmuletUsed = false;
    bool m_bScissorsUsed = false; // scenes 15 and 17 read it
    bool m_bFishStatuetteTaken = false;
    bool m_bBookPagesTaken = false;
    bool m_bNooseUsed = false;
    bool m_bNooseClicked = false;
    bool m_bSideRoomKeyTaken = false;
    bool m_bHookTaken = false;
    bool m_bTapValveUsed = false;
    bool m_bBucketUsed = false;
    bool m_bWaterClicked = false;
    bool m_bWaterBucketTaken = false;
    bool m_bScissorsTaken = false;
    bool m_bBucketTaken = false;
    bool m_bTrailer1Playing = false, m_bTrailer2Playing = false, m_bTrailer3Playing = false;
    bool m_bTrailer1Played = false, m_bTrailer2Played = false, m_bTrailer3Played = false;
    bool m_bSideRoomKeyUsed = false;
    bool m_bSideRoomKeyClicked = false;
    bool m_bPressed[kButtons] = {}; // button n is pressed: entry n - 1

    TTrailer* m_pTrailer1 = nullptr;
    TTrailer* m_pTrailer2 = nullptr;
    TTrailer* m_pTrailer3 = nullptr;

    // ---- the twirl panel (zoom 2) ----
    void EnableTwirlButtons();
    bool IsTwirlPatternSet() const;
    void ClickButton(int n);
    void OpenTwirlPanel();
    void OnTwirlSkip();

    // ---- the boy ----
    void StartTrailer(int k);
    void OnTrailer1End();
    void OnTrailer2End();
    void OnTrailer3End();
    void OnBoySecondSightEnd();
    void PlayShowBoySecondSight();

    void OnMoltenWaxLifted();
    void StartNooseLoop();

    bool IsSecondSightAvailable() override;
    void SaveState() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;
    void ShowZoom(int k, bool open, bool animated) override;

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    bool ClickFireplace(const std::string& name, const std::string& carried);
    bool ClickPanel(const std::string& name, const std::string& carried);
    bool ClickSideRoom(const std::string& name, const std::string& carried);
    void AfterTongsUse();
    bool FireplaceHasWork() const;
    bool PanelHasWork() const;
    bool SideRoomHasWork() const;
    bool BoyHasWork() const;
    std::string TwirlText() const;

    TLodgeSkip m_twirlSkip;
    // The found window's continuation after the boy's second cut-scene (the window borrows it).
    std::unique_ptr<ThxFunctorBase> m_foundContinuation;
};
