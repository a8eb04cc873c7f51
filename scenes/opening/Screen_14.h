#pragma once
// TScreen_14: the stopped car behind the vestibule's side door: the brake close-up (zoom 1),
// the tambour door to the next car (zoom 2), two second-sight spots, the broom and four
// cut-scenes with the passenger and Ostrevan.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"

#include <memory>
#include <string>
#include <vector>

class TScreen_14 : public TLocationScene {
public:
    static constexpr int kSceneKey = 114;
    // Cut-scene ordinals (ids 1141 to 1144).
    static constexpr int kPassengerTrailer = 1, kPassengerContinues = 2, kOstrevanTrailer = 3,
                         kOstrevanSecondTrailer = 4;

    TScreen_14();
    ~TScreen_14() override;

    // ---- TGameScreen ----
    void Enter() override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed; }

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;

    // ---- zooms ----
    void ShowZoom(int k, bool open, bool animated) override;

    // ---- end functors ----
    void OnOstrevanTalkEnd();
    void OnUseSSEnd();
    void OnPassengerTrailerEnd();
    void OnPassengerContinuesEnd();
    void OnOstrevanTrailerEnd();
    void OnOstrevanSecondTrailerEnd();
    void OnTambourDoorOpened();
    void SelectMusicTrack1();

    // Progress of other scenes this scene follows.
    bool DogRunPlayed() const;   // TScreen_02 m_bDogRunPlayed
    bool TrainGoPlayed() const;  // TScreen_13 m_bTrainGoPlayed
    bool GrateOpened() const;    // TScreen_25 m_bGrateOpened
    bool PiperSilhouetteUsed() const; // TScreen_37 m_bPiperSilhouetteUsed

    // Saved, in this order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bHammerUsed = false;
    bool m_bValveUnscrewed = false;
    bool m_bLeverHandleTaken = false;
    bool m_bValveTaken = false;
    bool m_bTambourKeyUsed = false;
    bool m_bSSUsed = false;
    bool m_bSS2Used = false;
    bool m_bStickUsed = false;
    bool m_bBroomHandleTaken = false;
    bool m_bBroomTaken = false;
    bool m_bDoorOpened = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;
    bool m_bTrailer4Played = false;

protected:
    std::vector<int> OpenExits() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    void SelectStandingAmbience();
    // Zoom 1 is done once both the lever handle and the valve are taken.
    void CloseBrakeZoomIfDone();
    bool BrakeWorkOpen() const;
    bool DoorWorkOpen() const;
};
