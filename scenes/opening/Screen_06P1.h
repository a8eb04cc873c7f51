#pragma once
// TScreen_06P1: the route-map puzzle (stage m_iCurState 0..10: even while a country's flags are awaited, odd while its riddles run).
// The members other scenes read are public and keep their names.
//
// Per country (1 France, 2 Italy, 3 Germany, 4 Prague, 5 Transylvania) the player puts two
// flag pieces on the flag spot (Transylvania: a flag, a toothpick and a stamp); then the map
// asks three riddles, each answered by a picture of the riddle board dropped on the map.
#include "scenes/common/PuzzleScene.h"
#include "scenes/opening/RouteMapBoard.h"

#include <string>

class TScreen_06P1 : public TPuzzleScene {
public:
    static constexpr const char* kSkipCallback = "s_06P1_skip";

    TScreen_06P1();
    ~TScreen_06P1() override;

    // While a country's flags are awaited: exactly its first piece is in place.
    bool IsOneFlagPlaced() const;
    // While a country's flags are awaited: both of its pieces are in place.
    bool AreBothFlagsPlaced() const;

    // The current country 1..5 ((stage - 1) / 2 + 1, kept within 1..5).
    int GetCountry() const;
    // No return pending, the stage even (0..8) and no flag of the country placed yet.
    bool IsAwaitingFlags() const;
    // Any "start_level_<n>_<k>.xml" (n 1..4) playing: the scene is not left meanwhile.
    bool IsStartAnimationPlaying() const;

    // ---- screen ----
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void GoBack() override;
    void LoadState(bool flagsOnly) override;

    // ---- scene ----
    void OnTargetObjectClick(hxWidget* widget) override;
    bool MakeHint() override;

    // ---- story steps ----
    void OnSecondFlagPlaced();
    void StartRiddles();
    void FinishRiddles();
    void OnSkip() override;
    // While a country's riddles run.
    bool IsPlayable() const override;
    // The last country done (a finished earlier country is the next one's waiting state).
    bool IsWon() const override;
    std::string TaskText() const override;
    void OnStartLevelEnd();
    void OnRestartAEnd();
    void NextTutorialStep();
    void ShowTutorialStep();

    // ---- saved members, in save order ----
    // m_fSkipPassedTime comes first, with the puzzle layer.
    bool m_bParisPuzzle1Used = true; // the first France flag is on the map from the start
    bool m_bParisPuzzle2Used = false;
    bool m_bRomePuzzle1Used = false;
    bool m_bRomePuzzle2Used = false;
    bool m_bHamelinPuzzle1Used = false;
    bool m_bHamelinPuzzle2Used = false;
    bool m_bPraguePuzzle1Used = false;
    bool m_bPraguePuzzle2Used = false;
    bool m_bTransylvaniaPuzzle1Used = false;
    bool m_bToothpickUsed = false;
    bool m_bTransylvaniaPostageStampUsed = false;
    // m_iCurStage and m_iMapID live on the board.
    TRouteMapBoard m_board;
    int m_iCurrentMessage = -1;

protected:
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    void RegisterObjects() override;
    bool HasOwnPendingActions() override;

private:
    // The flags of country k (1..5): first and second piece (Transylvania: flag and stamp).
    bool FirstFlag(int country) const;
    bool SecondFlag(int country) const;
    void ClickFlagSpot();
    void ClickMap();
    void UpdateBoard();
    void CheckSavedValues();
    void SetAnimationSpeed(const std::string& shortFile, float speed);
};
