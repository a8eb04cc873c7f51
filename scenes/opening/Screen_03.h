#pragma once
// TScreen_03: the dining car. The conductor, a dog guarding a barrel, a boy with a broken
// music box, and the glass door to the coal wagon, whose door swings ajar under the mouse
// once its latch is open.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"
#include "studio/hxMotion.h"

#include <memory>

class TScreen_03 : public TLocationScene {
public:
    TScreen_03();
    ~TScreen_03() override;

    // ---- saved, in save order ----
    bool m_bZoom1 = false, m_bZoom2 = false, m_bZoom3 = false, m_bZoom4 = false, m_bZoom5 = false;
    bool m_bSalfetkUsed = false;
    bool m_bCorkscrewTaken = true; // nothing changes it; the tests on it always pass
    bool m_bTastyChikenTaken = false;
    bool m_bTowelUsed = false;
    bool m_bShpingaletClicked = false; // the latch is open: the way to the coal wagon
    bool m_bCorkUsed = false;
    bool m_bScoopTaken = false;
    bool m_bValveTaken = false;
    bool m_bGlassUsed = false;
    bool m_bMechanicalBugTaken = false;
    bool m_bNippersUsed = false;
    bool m_bTweezersTaken = false;
    bool m_bConductorShowPlayed = false;
    bool m_bTastyChickenUsed = false;
    int m_iUseTastyChickenAnim = 0; // the dog's pending reaction: 0 none, 1 growl, 2 eat
    bool m_bHandleTaken = false;
    bool m_bWindingHandleUsed = false;
    bool m_bHandleClicked1 = false;
    bool m_bBallerinaUsed = false;
    bool m_bPointToolUsed = false;
    bool m_bToothpickTaken = false;
    bool m_bTrailer1Played = false;
    bool m_bTrailer2Played = false;
    bool m_bTrailer3Playing = false; // cut-scene 3 is due
    bool m_bTrailer3Played = false;
    int m_iBugPos = 1; // 1 spot A, 2 spot B

    // ---- not saved ----
    hxSpring m_DoorSpring;
    float m_fLastUpdateTime = 0.0f;

    void Enter() override;
    void LoadState(bool flagsOnly) override;
    void ShowZoom(int k, bool open, bool animated) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnTargetObjectMouseEnter(hxCallbackArgs* args) override;
    void OnTargetObjectMouseLeave(hxCallbackArgs* args) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;

    // Animation, zoom-frame and cut-scene ends.
    void OnDogLoopEnd();
    void OnBugCaught();
    void OnManicureKnifeEnd();
    void OnMusicBoxPlayEnd();
    void OnMusicBoxZoomClosed();
    void OnTrailer1End();
    void OnTrailer2End();
    void OnTrailer3End();

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    // The open actions of each close-up, as the hints and the pending-work walk test them.
    bool Zoom1HasWork() const;
    bool Zoom2HasWork() const;
    bool Zoom3HasWork() const;
    bool Zoom4HasWork() const;
    bool Zoom5HasWork() const;
    bool ClickZoomSpot(const std::string& name, const std::string& carried);
    // Cut-scene 1, 2 or 3 with its end; the HUD hides while it runs.
    void StartTrailer(int ordinal);
    // An item into the inventory, shown in the found-objects panel.
    void GiveAndShow(const std::string& inventoryWidget, const std::string& displayName);
    // After a pick-up in zoom k: with done, the zoom closes for good.
    void FinishZoomIfDone(int k, bool done);
    // An open zoom with nothing more to do: the hint goes to the zoom frame's close control
    // (on the screen's layer) and the answer is false.
    bool HintToClose();

    // The trailers and the zoom frame do not own the functors they are given.
    std::unique_ptr<ThxFunctorBase> m_musicBoxZoomClosed;
};
