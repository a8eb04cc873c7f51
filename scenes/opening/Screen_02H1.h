#pragma once
// TScreen_02H1: the luggage hidden-object scene, searched in two visits, with the chapter's
// hidden-object tutorial on the first.
// The members other scenes read are public and keep their names.
#include "scenes/common/HiddenObjectScene.h"

#include <memory>
#include <string>
#include <vector>

class TScreen_02H1 : public THiddenObjectScene {
public:
    // Stages of the visits (m_iCurState).
    static constexpr int kFirstVisit = kFirstList, kBetweenVisits = kBetweenLists, kSecondVisit = kSecondList,
                         kDone = kListsDone;
    static constexpr int kSceneKey = 1021;
    static constexpr int kFirstVisitKept = 4, kSecondVisitKept = 8;
    static constexpr int kGemCount = 3;
    static constexpr int kTutorialSteps = 5;
    static constexpr float kFirstClickDelay = 0.2f;

    static const TFindList& FirstVisitList();
    static const TFindList& SecondVisitList();
    const TFindList* FindList(int n) const override
    {
        return n == 0 ? &FirstVisitList() : n == 1 ? &SecondVisitList() : nullptr;
    }
    // The second visit waits for the corridor's second cut-scene.
    bool SecondListWhen() const override;
    void RegisterSecondListObjects() override;

    TScreen_02H1();
    ~TScreen_02H1() override;

    // ---- TGameScreen ----
    void Enter() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnUsableObjectUsed(TUsableObject& object) override;
    void OnHiddenObjectClick(hxCallbackArgs* args) override;

    // ---- the scene's own ----
    void ShowTutorialStep();
    void NextTutorialStep();
    void OnTutorialSkip();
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
    std::vector<TTutorialStep> m_tutorial;

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;

private:
    void Free(const std::string& widget);
    void TakePiece(hxWidget* widget);
    void MakeScissorsUsable();
    bool TutorialStarted() const;
};
