#pragma once
// TScreen_25: the dark train car full of ghosts between the stopped car and the castle's car.
// The cat's corner (zoom 1) gives a puzzle part for a plate and milk; the code grate (zoom 2)
// opens on 1879 once the stopped car's lens showed the code, and behind it the broom and the
// hatch handle lead up the ladder. The members other scenes read are public.
#include "scenes/salon/SalonScenes.h"

#include <string>
#include <vector>

class TScreen_25 : public TSalonLocation {
public:
    static constexpr int kWheels = 4;
    static constexpr int kWheelPositions = 9;

    TScreen_25();

    bool m_bGrateOpened = false;    // the grate has been opened (the stopped car reads it)
    bool m_bTrailer1Played = false; // the grandma cut-scene has run (the train and the window view follow it)

    // Saved members, in save order (with the two above).
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bPlateUsed = false;
    bool m_bMilkUsed = false;
    bool m_bMilkTaken = false;
    bool m_bSSUsed = false;
    bool m_bOpenPlatePlayed = false;
    bool m_bLightUpCarPlayed = false;
    bool m_bTrailer1Playing = false;
    bool m_bHamelinPuzzlePartTaken = false;
    int m_iCodeNumber[kWheels] = {0, 0, 0, 0};
    bool m_bRuchkaClicked = false;
    bool m_bBroom2Used = false;
    bool m_bUseBroomClicked = false;
    bool m_bBroomTaken = false;

    bool IsSecondSightAvailable() override { return !m_bSSUsed; }
    std::string GetClueKey() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

    bool IsCodeCorrect() const;

    void SelectMusicTrack1();
    void OnOpenPlateEnd();
    void OnLightUpCarEnd();
    void OnUseMilkEnd();
    void OnZ2OpenEnd();
    void OnTrailer1End();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void SelectSceneAmbience() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void ClickCatCorner();
    void ClickCodeWheel(const std::string& name);
    void ClickLadderRope();
    void StartGrandmaCutScene();
    bool CodeLearned() const; // the stopped car's second lens use
    bool CatCornerWorkOpen() const;
    bool GrateWorkOpen() const;
};
