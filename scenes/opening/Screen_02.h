#pragma once
// TScreen_02: the train corridor. The player arrives from the first compartment; the
// window's kerchief becomes the chapter map, the luggage falls and opens the way into the
// first hidden-object scene, the silver flower opens the door to the vestibule, the broom
// the way to the dining car, and an old book on the table is opened page by page.
// The members other scenes read are public and keep their names (TCorridorState).
#include "scenes/common/LocationScene.h"
#include "scenes/opening/Screen_02_Rules.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class TScreen_06;

class TScreen_02 : public TLocationScene, public TCorridorState {
public:
    TScreen_02();
    ~TScreen_02() override;

    // ---- the scene's own operations of the pattern ----
    void Enter() override;
    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool IsSecondSightAvailable() override;
    std::string GetClueKey() override;
    void ShowZoom(int k, bool open, bool animated) override;

    // ---- story steps (animation and cut-scene ends) ----
    void OnUseSilverFlowerEnd();
    void OnGhostTextEnd();
    void OnBookViehalaEnd();
    void OnZoom2FrameClosed();
    void OnSuitcaseFallEnd();
    void OnHudMapEnd();
    void OnTrailer1End();
    void OnTrailer2End();
    void OnTrailer3End();

    // ---- the tutorial step at the fallen luggage ----
    void NextTutorialStep();
    void ShowTutorialStep();

    // What the rules read beyond the corridor's members, as it stands now.
    TCorridorWorld World();

    // The tutorial list: (target widget, message).
    std::vector<TTutorialStep> m_tutorial;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    static TScreen_06* Vestibule();
    void StartTrailer(size_t i, bool arrowCursor);
    void RevealBookWhenTableCleared();
    void NextPage();
    void PreviousPage();
    void RestoreTurnedPages(TiXmlElement* record);

    // The cut-scene player and the zoom frame do not own the functors they are given.
    std::unique_ptr<ThxFunctorBase> m_zoom2Closed;
};
