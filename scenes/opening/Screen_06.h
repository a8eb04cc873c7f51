#pragma once
// TScreen_06: the vestibule at the end of the passenger car, the hub of the story. From here
// the player goes back to the corridor, into the picture gallery, to the route map, through
// the city door of the current chapter and, once the side door is open, into the stopped
// car. Its stage m_iCurState: 0 at the start, 1 once the ghost-girl cut-scene started, 2
// once the villain cut-scene started. The members other scenes read are public and keep
// their names.
#include "scenes/common/LocationScene.h"
#include "studio/hxMotion.h"

class TScreen_06 : public TLocationScene {
public:
    TScreen_06();
    ~TScreen_06() override;

    // ---- saved, in save order ----
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bZoom4 = false;
    bool m_bFanTaken = false;
    // the lace was used on the curtains of zoom 3
    bool m_bLaceUsed = false;
    // the second Paris map piece was picked up in zoom 3
    bool m_bParisPuzzlePartTaken = false;
    // the old door handle of zoom 4 was clicked and fell off
    bool m_bHandleClicked = false;
    // the assembled door handle was put on the side door
    bool m_bDoorHandleUsed = false;
    // the side door to the stopped car is open
    bool m_bDoorOpened = false;
    // saved and restored only
    bool m_bTrailer1Shown = true;
    // the villain cut-scene has run to its end.
    bool m_bTrailer2Shown = false;
    // the ghost-girl cut-scene has run to its end.
    bool m_bTrailer3Shown = false;
    // gates the lace, handle and door steps and three sparkles; never changed here
    bool m_bKerchiefUsed = true;
    bool m_bBlueBeardSilhoutteTaken = false;
    bool m_bIntricateKeyTaken = false;
    // the route-map stage (2, 4, 6, 8, 10) for which the city door last swung open
    int m_iDoorToCityOpened = 0;
    // the first villain-catch animation has run to its end.
    bool m_b2CatchMorvaynePlayed = false;
    // the second villain-catch animation has run to its end.
    bool m_b3CatchPiperPlayed = false;
    bool m_bMorvayneSilhouetteTaken = false;
    bool m_bPiperTaken = false;
    bool m_bBlackWidowTaken = false;
    // the third villain-catch animation has run to its end.
    bool m_b4CatchBlackWidowPlayed = false;

    // ---- not saved: a save made with one of these zooms open does not reopen it ----
    bool m_bZoom5 = false;
    bool m_bZoom6 = false;
    bool m_bZoom7 = false;
    // Swings the city door ajar under the mouse.
    hxSpring m_doorSpring;
    float m_fLastUpdateTime = 0.0f;

    // ---- the hub's questions ----
    // The route map can be entered: chapter 0, 2, 4, 6 or 8.
    bool IsRouteMapDoorOpen() const;
    // The city door stands open for the current chapter.
    bool IsCityDoorOpen() const;
    bool IsCatchAnimationPlaying() const;
    // The town shows behind the window: a catch plays or the train stands.
    bool ShowsCityBackground() const;

    // ---- operations ----
    void Enter() override;
    void LoadState(bool flagsOnly) override;
    void ShowZoom(int k, bool open, bool animated) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    void OnTargetObjectMouseEnter(hxCallbackArgs* args) override;
    void OnTargetObjectMouseLeave(hxCallbackArgs* args) override;
    bool MakeHint() override;
    void CollectScreens(std::vector<int>& visited) override;
    // The scene's widgets from its members, then the view behind the window, which follows
    // the catches too (so it replaces the chapter's common rule).
    void UpdateParticles();

    // ---- animation and cut-scene ends ----
    void OnCatchMorvayneEnd();
    void OnCatchPiperEnd();
    void OnCatchBlackWidowEnd();
    void OnBlueBeardTrailerEnd();
    void OnGhostGirlTrailerEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    // The widget the first open action of the scene itself points at, null when none.
    const char* FirstOpenAction() const;
    void UpdateCityView();
    void SelectTrainAmbience();
    int Chapter() const;
    int RouteMapStage() const;

    TTrailer* m_pTrailer1 = nullptr; // 1061: made and updated, never started
    TTrailer* m_pTrailerBlueBeard = nullptr; // 1062
    TTrailer* m_pTrailerGhostGirl = nullptr; // 1063
};
