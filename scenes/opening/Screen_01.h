#pragma once
// TScreen_01: the first compartment, where a new game starts, with its tutorial.
// The members other scenes read are public and keep their names.
#include "scenes/common/LocationScene.h"

class TScreen_01 : public TLocationScene {
public:
    static constexpr int kTutorialSteps = 13;

    TScreen_01();
    ~TScreen_01() override;

    // Saved members, in save order.
    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    bool m_bZoom3 = false;
    bool m_bCompartmentKeyUsed = false;
    bool m_bNewspaperClicked = false;
    bool m_bCompartmentKeyTaken = false;
    bool m_bOilerUsed = false;
    bool m_bWalletTaken = false;
    bool m_bTastyChikenUsed = false;
    bool m_bConductorKeyTaken = false;
    bool m_bSSUsed = false;
    bool m_bTrailer1Shown = false;
    bool m_bTrailer2Shown = false;
    bool m_bTrailer3Shown = false;
    bool m_bLensLetterClicked = false;
    bool m_bZ3OpenDoorClicked = false;
    bool m_bTastyChikenPlayed = false;
    bool m_bJournalOnceOpened = false;
    bool m_bLetterLayClicked = false;
    int m_iCurrentMessage = -1; // the tutorial step, -1 before the tutorial
    // The player accepted the tutorial of the compartment.
    bool m_bTutorialStarted = false;

    TTrailer* m_pTrailer1 = nullptr; // 1011, the opening cut-scene
    TTrailer* m_pTrailer3 = nullptr; // 1013, the newspaper cut-scene
    std::vector<TTutorialStep> m_tutorial;

    // ---- scene operations ----
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    std::string GetClueKey() override;
    void OnJournalClosed() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    bool IsSecondSightAvailable() override;
    void ShowZoom(int k, bool open, bool animated) override;

    // ---- story ----
    void OnTrailer1End();
    void OnTrailer3End();
    void OnClickLensLetterEnd();
    void OnUseSS1End();

    // ---- tutorial ----
    void ShowTutorialStep();
    void NextTutorialStep();
    void StartTutorial();
    void SkipTutorial();
    void AskTutorial();

protected:
    void RegisterObjects() override;
    void StartPreRestoreLoops() override;
    void RestoreScene() override;
    void FinishEnter() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    int MusicTrack() const override;
    bool MusicBeforeAmbience() const override { return true; }
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    bool Zoom1Open() const;
    bool Zoom2Open() const;
    bool Zoom3Open() const;
    void CloseZoom2ForGood();
    void UpdateTutorialGuards();
};
