#pragma once
// TScreen_23: inside the clock tower. The rope opens the way up to the clock faces; once the
// faces count as done the lens shows the bells (zoom 2), which are dragged to one level, each
// dragging the one before it, to open the dome over the Piper's statuette. The members other
// scenes read are public.
#include "scenes/common/LocationScene.h"
#include "studio/hxMotion.h"

#include <memory>

class TScreen_23 : public TLocationScene {
public:
    static constexpr int kBells = 4;
    static constexpr float kTop = -310, kBottom = 95, kLevel = -110, kMouseOrigin = 440;
    static constexpr const char* kSkip = "s_23z2_skip";

    TScreen_23();
    ~TScreen_23() override;

    bool m_bZoom1 = false;
    bool m_bZoom2 = false;
    float m_fSkipPassedTime = 0.0f;
    bool m_bZ2AnimeFirstShown = false;
    bool m_bZ2StartPlayed = false;
    bool m_bZ2BellsPlayed = false; // the statuette of scene 21 comes out on its next entry
    bool m_bBluntKnifeTaken = false; // the music shop's first search is offered
    bool m_bRopeClicked = false;
    bool m_bBellsGoDownPlayed = false;
    bool m_bSSUsed = false;

    hxSpring m_vBells[kBells];
    int m_iDraggedBell = 0;
    float m_fLastUpdateTime = 0.0f;

    // The level of the grid -310 + 100 n nearest to a target (halves go up).
    static float SnapBell(float target);
    // The bell a drag of bell i (1..4) moves the other way.
    static int LinkedBell(int i) { return i == 1 ? 4 : i - 1; }
    bool AreBellsLevel() const;
    // The clock faces count as done from their second row on.
    static bool PuzzleDone();

    void LoadState(bool flagsOnly) override;
    void SaveState() override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    bool MakeHint() override;
    void ShowZoom(int k, bool open, bool animated) override;
    void CollectScreens(std::vector<int>& visited) override;
    bool IsSecondSightAvailable() override { return !m_bSSUsed && PuzzleDone(); }

    void OnSkipBells();
    void OnUseSSEnd();
    void OnZ2StartEnd();
    void OnZ2BellsEnd();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void OnSceneEnterComplete() override;
    bool HasOwnPendingActions() override;
    std::vector<int> OpenExits() override;

private:
    void DragBell();
    std::unique_ptr<ThxFunctorBase> m_skip;
};
