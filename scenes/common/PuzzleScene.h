#pragma once
// The puzzle layer: a board on a full-screen layout, left by "Target_Back", by the HUD back
// control or by the return after the win, with the HUD's hint button as a skip button while
// the puzzle is playable. The row names the parent, the scene after the win, the skip
// callback and the unit the skip time is saved in.
#include "scenes/common/ChapterScene.h"

#include <memory>
#include <string>
#include <vector>

class TPuzzleScene : public TChapterScene {
public:
    // Registers the row's skip callback and the saved skip time (first after "version").
    explicit TPuzzleScene(const TSceneInfo& info);
    ~TPuzzleScene() override;

    // ---- TGameScreen ----
    // "Target_Back" and the puzzle's own spots, the tester items, the restore, one frame
    // update, skip mode while playable, ambience 1 and the row's music, the fade-in, the
    // board.
    void Enter() override;
    // Keeps the skip time spent while the puzzle is played here.
    void SaveState() override;
    // The inventory bar alone (no miss-click rule in a puzzle).
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void GoBack() override { GoBackToParent(); }

    // ---- THiddenObjectGame ----
    // A pickable object of the scene, else nothing to do.
    bool MakeHint() override;
    bool CombineInventoryItems(hxWidget*, hxWidget*) override { return false; }
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override { CollectThroughParent(visited); }
    // "Target_Back" also keeps the skip time that has run.
    bool ClickBack(const std::string& clicked) override;

    // ---- the puzzle ----
    // Whether the board is in play (skip mode on): as a rule unsolved, state 0.
    virtual bool IsPlayable() const { return m_iCurState == 0; }
    // Whether the puzzle is in the state its return leaves from (won, or its prize taken);
    // entered so, it returns to the row's scene after the win.
    virtual bool IsWon() const { return false; }
    int ReturnStateWhenEnteredFinished() const override { return IsWon() ? Info().afterWinState : 0; }
    // The instruction shown as the HUD's final action while playable.
    virtual std::string TaskText() const { return {}; }
    // The skip callback: the puzzle's own first step, then the layer's OnSkipped.
    virtual void OnSkip() { OnSkipped(); }
    // Skip mode and the instruction (the puzzle became playable).
    void BeginPlay();
    // Skip mode and the instruction when playable, else no instruction.
    void OfferSkipIfPlayable();
    // The win's shared steps: no instruction, skip mode off, the return to the row's
    // scene after the win (when it has one and returnAfterWin) 2 s of game time later.
    void FinishPuzzle(bool returnAfterWin = true);
    // The skip time that has run is kept for the next visit.
    void KeepSkipTime();
    // The skip's last step: skip mode off.
    void OnSkipped();

    float m_fSkipPassedTime = 0.0f;

protected:
    // Whether the puzzle is in play by HasPendingActions (the default: playable).
    bool HasOwnPendingActions() override { return IsPlayable(); }

private:
    std::unique_ptr<ThxFunctorBase> m_skip;
};
