#pragma once
// TScreen_04P1: the mechanical-bug lock (stage m_iCurState: 0 bug not in the lock, 1 boards played, 2 lock open).
// The members other scenes read are public and keep their names.
#include "scenes/common/PuzzleScene.h"
#include "scenes/opening/Screen_04P1_Board.h"

class TScreen_04P1 : public TPuzzleScene, public TBugLockBoard {
public:
    // The named callback the HUD skip invokes.
    static constexpr const char* kSkipCallback = "s_04P1_skip";

    TScreen_04P1();
    ~TScreen_04P1() override;

    // ---- TGameScreen ----
    void Enter() override;
    // Any button released lets go of the bug.
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    // The HUD back control only clicks; "Target_Back" leaves.
    void GoBack() override;
    void CheatComplete() override {}

    // ---- THiddenObjectGame ----
    bool MakeHint() override;
    void OnTargetObjectClick(hxWidget* widget) override;

    // ---- the puzzle ----
    // The bug is in the lock: the boards begin.
    void StartPuzzle();
    // The lock is open (third board won or skipped): back to the coal wagon 2 s later.
    void OnPuzzleSolved() override;
    void OnSkip() override;
    bool IsPlayable() const override { return m_iCurState == 1; }
    bool IsWon() const override { return m_iCurState == 2; }
    std::string TaskText() const override { return InstructionText(); }
    // The task text shown while the boards are played.
    static std::string InstructionText();
    // "Solve N parts of puzzle ..." for the present board.
    std::string LevelLineText() const;

    bool m_bLensUsed = false;
    bool m_bMechanicalBugUsed = false;
    bool m_bKrishkClicked = false;
    // m_bBugCaptured lives with the board.

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;

    // ---- board hooks ----
    void ShowBoard() override { UpdateParticles(); }
    void PlayCellHit(const TLockCell& cell) override;
    void OnBoardWon() override;
    void OnRunLost() override;
};
