#pragma once
// TScreen_30P1: the bas-relief of the beauty salon. The lens shows its buttons and the gap of
// a missing relief part; the code noted on the salon's board (buttons 1, 2 and 3) starts an
// association test of three levels; then the compartment opens on the antidote and the
// poison. The members the salon reads are public.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_30P1 : public TPuzzleScene {
public:
    static constexpr int kButtons = 17;
    static constexpr int kCodeLevel = 0, kOpenLevel = 4;
    static constexpr const char* kCodeTask = "task_loc_30_z2_wall_code_8";

    TScreen_30P1();

    bool m_bSSUsed = false;
    bool m_bReliefPartUsed = false;
    bool m_bBoxClosedClicked = false;
    bool m_bAntidotTaken = false;
    bool m_bPoisonTaken = false;
    bool m_bNotesPlayed = false;
    bool m_bButtonPressed[kButtons] = {};

    // Skip mode on entry only at the first level of the test.
    bool IsPlayable() const override { return m_iCurState == 1; }
    std::string TaskText() const override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed; }
    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void OnSkip() override;

    void AdvanceLevel();
    void OnLevel4End();
    void OnUseSSEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    void ClickButton(const std::string& name);
    void SayOwnersTreatment();
    bool CodeButtonsPressed() const;
};
