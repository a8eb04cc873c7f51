#pragma once
// TScreen_04: the coal wagon, with the code box (zoom 1), the stoker machine (zoom 2) and
// the heap of sand and coal (zoom 3); the way to both puzzles, the steam room and the cab.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"
#include "scenes/opening/Screen_04_CodeWheels.h"

class TScreen_04 : public TLocationScene {
public:
    TScreen_04();
    ~TScreen_04() override;

    // ---- saved state, in save order ----
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bDoorTo05Opened = false;
    bool m_bDoorTo15Opened = false;
    bool m_bEmptyOilerTaken = false;
    bool m_bMaskingTapeTaken = false;
    bool m_bCoalTaken = false;
    bool m_bTweezersUsed = false;
    // the stoker's torn feeding cable has been mended with the tape.
    bool m_bMaskingTapeUsed = false;
    bool m_bDoorClicked = false;
    bool m_bButtonClicked = false;
    // coal has been put into the running stoker.
    bool m_bCoalUsed = false;
    bool m_bKrishkClicked = false;
    bool m_bRightCodeEntered = false;
    bool m_bGloveUsed = false;
    bool m_bNippersTaken = false;
    bool m_bSS1Used = false;
    bool m_bLensTaken = false;
    bool m_bUseSS1Played = false;
    int m_iScoopUsed = 0;
    int m_iSpadeUsed = 0;
    // "m_Code0".."m_Code3" are the wheels' targets (saved from and read into m_wheels).
    bool m_bTrashClick[4] = {false, false, false, false};

    // ---- not saved ----
    bool m_bZoom3Open = false;
    float m_fPrevUpdateTime = 0.0f;
    TCodeWheels m_wheels;
    std::vector<TTutorialStep> m_tutorialSteps;
    int m_iTutorialStep = -1;

    // ---- TGameScreen ----
    void Enter() override;
    bool IsSecondSightAvailable() override;

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;
    std::string GetClueKey() override;

    void ShowZoom(int k, bool open, bool animated) override;

    // The steam room is worth a visit: its door was shown open, or the hub's villain
    // cut-scene has not run yet.
    bool ShouldVisitScreen05() const;
    void ShowTutorialStep();
    void NextTutorialStep();

    void OnUseSS1End();
    void OnClickPowerStartEnd();

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;

private:
    bool BugLockSolved() const;
    bool WirePuzzleSolved() const;
    bool HubTrailer2Shown() const;
    int CabTapeUsed() const;
    bool AllTrashCleared() const;
    // Open work of each zoom, as the hint and the pending walk test it.
    bool Zoom1Open() const;
    bool Zoom2Open() const;
    bool Zoom3Open() const;
    bool MakeZoom1Hint();
    bool MakeZoom2Hint();
    bool MakeZoom3Hint();

    void ClickSS1();
    void ClickWheel(int wheel);
    void ClickTrash(int piece);
    void ClickGlove();
    void ClickZoom2(const std::string& name);
    void ClickZoom3(const std::string& name);
    void CheckCode();
};
