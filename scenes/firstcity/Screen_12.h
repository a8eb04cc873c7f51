#pragma once
// TScreen_12: the hidden room of Blue Beard's murdered wives. The lens shows the ghosts; the
// letter written at the writing place with Mary's medallion on it starts the chanting ghosts'
// cut-scene, whose end turns the chapter. The train, the hub and the chapter's scenes read
// m_bTrailer1Shown and m_bMarysMedallionUsed.
#include "scenes/common/LocationScene.h"

class TScreen_12 : public TLocationScene {
public:
    TScreen_12();

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bStripClicked = false;
    bool m_bMarysMedallionTaken = false;
    bool m_bInkPotUsed = false;
    bool m_bWritingFeatherUsed = false;
    bool m_bMarysMedallionUsed = false; // the medallion has been left here
    bool m_bScrWritingFeatherUsed = false; // the letter is written
    bool m_bSSUsed = false;
    bool m_bTrailer1Shown = false; // the first cut-scene has run to its end
    bool m_bTrailer1Started = false;

    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed; }
    void CollectScreens(std::vector<int>& visited) override;

    void OnSecondSightEnd();
    void OnMedallionLeft();
    void OnGhostTrailerEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override;

private:
    bool WritingPlaceHasWork() const;
    void ClickWritingPlace();
    void ClickLetter();
    void StartGhostCutScene();
};
