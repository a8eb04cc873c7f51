#pragma once
// TScreen_02H1: the luggage hidden-object scene, searched in two visits, with the chapter's
// hidden-object tutorial on the first.
// The members other scenes read are public and keep their names.
#include "scenes/common/ChapterScene.h"

#include <memory>
#include <string>
#include <vector>

class TScreen_02H1 : public TChapterScene {
public:
    // Stages of the visits (m_iCurState).
    static constexpr int kFirstVisit = 0, kBetweenVisits = 1, kSecondVisit = 2, kDone = 3;
    static constexpr int kSceneKey = 1021;
    static constexpr int kFirstVisitKept = 4, kSecondVisitKept = 8;
    static constexpr int kGemCount = 3;
    static constexpr int kTutorialSteps = 5;
    static constexpr float kReturnDelay = 2.0f;
    static constexpr float kFirstClickDelay = 0.2f;

    // One entry of a visit's find-list.
    struct TListEntry {
        const char* displayName;
        const char* widget;
    };
    struct TVisitList {
        std::vector<TListEntry> pool;   // some of them are drawn at random
        int kept;                       // how many of the pool are listed
        std::vector<TListEntry> locked; // free only after an action
        std::vector<TListEntry> always; // listed every time
    };
    static const TVisitList& FirstVisitList();
    static const TVisitList& SecondVisitList();

    TScreen_02H1();
    ~TScreen_02H1() override;

    // ---- TGameScreen ----
    void Enter() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void GoBack() override;
    bool CanGoBack() override { return true; }
    void CheatComplete() override;

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    void OnHiddenObjectClick(hxCallbackArgs* args) override;
    void OnAllHiddenObjectsFound() override { RefreshObjects(); }
    // The visit's list is complete: the reward and its panel.
    void RefreshObjects() override;

    // ---- the scene's own ----
    void StartSecondVisit();
    void ShowTutorialStep();
    void NextTutorialStep();
    void OnTutorialSkip();
    void OnFirstVisitPanelClosed();
    void OnSecondVisitPanelClosed();
    // The gem number (1 to 3) written after "u_gem_" in a widget name; 0 for anything else.
    static int GemNumber(const std::string& widgetName);
    int GemsSet() const;

    // Saved, in this order.
    bool m_bBeauticianClosedClicked = false;
    bool m_bEtuiClosedClicked = false;
    bool m_bFunnelUsed = false;
    bool m_bBottleUsed = false;
    bool m_bMedallionClosedClicked = false;
    bool m_bScissorsUsed = false;
    bool m_bGemSet[kGemCount] = {false, false, false};
    int m_iCurrentMessage = -1;

    // Not saved.
    float m_fFirstClickTime = 0.0f;
    float m_fReturnTime = 0.0f;
    struct TStep {
        std::string widget;
        std::string text;
    };
    std::vector<TStep> m_tutorial;

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;

private:
    void AddVisitList(const TVisitList& list);
    void Free(const std::string& widget);
    void TakePiece(hxWidget* widget);
    void EmptyCursor();
    void MakeScissorsUsable();
    bool TutorialStarted() const;
    bool CorridorTrailer2Shown() const;
    void GiveReward(const char* displayName, const char* inventoryWidget, ThxFunctorBase* continuation);

    std::unique_ptr<ThxFunctorBase> m_firstPanelClosed;
    std::unique_ptr<ThxFunctorBase> m_secondPanelClosed;
};
