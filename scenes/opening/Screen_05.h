#pragma once
// TScreen_05: the steam room (its stage m_iCurState stays 0 in play). The oil filler
// (zoom 1), and behind the steam the wall of five valves with the point tool, the letter
// and its stamp (zoom 2), open once the story figure's cut-scene has played here.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"

#include <memory>

class TScreen_05 : public TLocationScene {
public:
    TScreen_05();
    ~TScreen_05() override;

    // ---- saved, in save order ----
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bValveUsed = false;
    bool m_bEmptyOilerUsed = false;
    bool m_bOilerTaken = false;
    bool m_bGloveTaken = false; // the point tool ("z2_glove") was picked up
    int m_iValveCnt = 0;        // steam valves closed so far
    bool m_bLetterUsed = false;
    // the postage stamp has been picked up.
    bool m_bPostageStampTaken = false;
    bool m_bLetterPshshClicked = false;
    // the cut-scene with the story figure has been shown.
    bool m_bTrailer1Shown = false;
    bool m_bOilerValveClicked = false;

    // ---- not saved: the tutorial steps of the room (none) ----
    std::vector<TTutorialStep> m_tutorialSteps;
    int m_iTutorialStep = -1;

    void Enter() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;

    // Shows the current tutorial step with the skip button hidden; past the table's end the
    // tutorial window closes.
    void ShowTutorialStep();
    void OnTrailer1End();
    void ShowInventoryPanel();

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    std::vector<int> OpenExits() override;

private:
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    // After a pick-up in zoom 2: with both the point tool and the stamp taken it closes for good.
    void FinishZoom2IfDone();
    // An open zoom with nothing more to do: the hint goes to the zoom frame's close control
    // (on the screen's layer) and the answer is false.
    bool HintToClose();

};

// Whether the Black Widow silhouette is in its place in the train's picture gallery.
bool IsGalleryBlackWidowSilhouetteUsed();
