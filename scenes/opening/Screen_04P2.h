#pragma once
// TScreen_04P2: the wire puzzle (stage m_iCurState: 0 before the bulb, 1..6 board being wired, 7 solved).
// The members other scenes read are public and keep their names.
//
// A lamp panel behind a rusted hatch in the coal wagon: oiled and given its missing bulb, it
// offers six wiring boards in turn (TWireBoard); after the sixth the panel lights up and the
// scene returns to the coal wagon by itself.
#include "scenes/common/PuzzleScene.h"
#include "scenes/opening/WireBoard.h"

class TScreen_04P2 : public TPuzzleScene {
public:
    static constexpr const char* kSkipCallback = "s_04P2_skip";
    static constexpr int kBoards = TWireBoard::kLayouts;
    static constexpr int kWon = kBoards + 1;

    TScreen_04P2();
    ~TScreen_04P2() override;

    // ---- screen ----
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void GoBack() override;
    void SaveState() override;
    void LoadState(bool flagsOnly) override;

    // ---- scene ----
    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;

    // ---- story steps ----
    void OnIndicatorBulbEnd() { NextLevel(); }
    // Clears the finished board and puts up the next one, or wins after the sixth.
    void NextLevel();
    void Win();
    void OnSkip() override;
    bool IsPlayable() const override;
    bool IsWon() const override { return m_iCurState == kWon; }
    std::string TaskText() const override;

    // ---- saved members, in save order (the board's lamps and wires follow them) ----
    // m_fSkipPassedTime comes first, with the puzzle layer.
    bool m_bOiler2Used = false;
    bool m_bIndicatorBulbUsed = false;
    // m_EndPoint, m_ChainColor, m_iCurColor and m_Cells live on the board.
    TWireBoard m_board;

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void RegisterObjects() override;
    bool HasOwnPendingActions() override;

private:
    void PlayFailSounds(int count);
};
