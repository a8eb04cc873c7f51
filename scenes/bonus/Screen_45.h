#pragma once
// TScreen_45: the painter Katherine's workshop and the end of the bonus chapter. Three illusions
// guard the room until the sketch of puzzle 45P1 is redrawn level by level; then Katherine and a
// chained giant magnet appear, the gas jet burns the chain, the magnet goes off and the final
// cut-scene ends the chapter in the main menu.
#include "scenes/common/LocationScene.h"

#include <memory>

class TTrailer;

class TScreen_45 : public TLocationScene {
public:
    TScreen_45();
    ~TScreen_45() override;

    // Saved members, in save order.
    bool m_bSSUsed = false;
    bool m_bTrailer1Playing = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer3Playing = false;
    bool m_bTrailer3Played = false;
    bool m_bGasJetUsed = false;
    bool m_bMagnetClicked = false;
    bool m_bShowKatherinePlayed = false;

    // The state word of puzzle 45P1: 0 not begun, 1..3 the level drawn, 4 last level won, 5 done.
    static int Stage();

    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed; }

    void OnCrabEnd();
    void OnChainsawEnd();
    void OnUseSSEnd();
    void OnShowKatherineEnd();
    void OnTrailer1End();
    void OnMagnetEnd();
    void OnFinalTrailerEnd();
    // Starts the final cut-scene unless it runs already (the magnet's end and the way on may
    // both ask for it).
    void StartFinalCutScene();
    TTrailer* FinalTrailer() const { return m_finalTrailer.get(); }

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateScene() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;

private:
    void StartKatherineCutScene();
    bool HasTarget(const char* name) const;
    std::unique_ptr<TTrailer> m_finalTrailer; // its id is scene 53's, so the base does not make it
    bool m_bFinalRunning = false;             // the final cut-scene plays now (not saved)
};
