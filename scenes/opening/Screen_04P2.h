#pragma once
// TScreen_04P2: the wire puzzle (stage m_iCurState: 0 before the bulb, 1..6 board being wired, 7 solved).
// The members other scenes read are public and keep their names.
//
// A lamp panel behind a rusted hatch in the coal wagon: oiled and given its missing bulb, it
// offers six wiring boards in turn (TWireBoard); after the sixth the panel lights up and the
// scene returns to the coal wagon by itself.
#include "scenes/common/ChapterScene.h"
#include "scenes/opening/WireBoard.h"

class TScreen_04P2 : public TChapterScene {
public:
    static constexpr const char* kSkipCallback = "s_04P2_skip";
    static constexpr int kBoards = TWireBoard::kLayouts;
    static constexpr int kWon = kBoards + 1;

    TScreen_04P2();
    ~TScreen_04P2() override;

    // ---- screen ----
    void Enter() override;
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void GoBack() override;
    bool CanGoBack() override { return true; }
    void SaveState() override;
    void LoadState(bool flagsOnly) override;

    // ---- scene ----
    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    void CollectScreens(std::vector<int>& visited) override;

    // ---- story steps ----
    void OnIndicatorBulbEnd() { NextLevel(); }
    // Clears the finished board and puts up the next one, or wins after the sixth.
    void NextLevel();
    void Win();
    void OnSkip();

    // ---- saved members, in save order (the board's lamps and wires follow them) ----
    float m_fSkipPassedTime = 0.0f;
    bool m_bOiler2Used = false;
    bool m_bIndicatorBulbUsed = false;
    // m_EndPoint, m_ChainColor, m_iCurColor and m_Cells live on the board.
    TWireBoard m_board;

    // Not saved: the game time of the automatic return to the coal wagon (0: none).
    float m_fReturnTime = 0.0f;

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;

private:
    TiXmlElement* SavedRecord() const;
    void PlayFailSounds(int count);

    std::unique_ptr<ThxFunctorBase> m_skip;
};
