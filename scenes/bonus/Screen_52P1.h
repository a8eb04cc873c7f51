#pragma once
// TScreen_52P1: the code-breaking machine behind the bonus hub. Its bolted cover is filed open
// and three coloured pieces are fitted; then four digit wheels are turned to crack a code in at
// most nine evaluated tries, the machine printing after each how many digits lie elsewhere (A)
// and in place (B). The hub and its hidden-object scene read the state word (2 solved) and
// whether the cover is open.
#include "scenes/common/PuzzleScene.h"

#include <string>
#include <vector>

class TScreen_52P1 : public TPuzzleScene {
public:
    static constexpr int kWaiting = 0, kInPlay = 1, kSolved = 2;
    static constexpr int kWheels = 4;
    // The tenth press of CHECK loses; the board has a row for each of the nine before it.
    static constexpr int kMaxTries = 10, kRows = 9;
    static constexpr const char* kStartDigits = "5976";
    static constexpr const char* kCode = "1928";
    // The walk's own key: scene 52H1 holds the shared one, so a walk through the hub that asks
    // it first still hears of the machine's work.
    static constexpr int kWalkKey = 1522;

    TScreen_52P1();

    // Saved members (the digits, the code and the rows are not saved).
    bool m_bFileUsed = false;
    bool m_bRedPuzzleUsed = false;
    bool m_bGreenPuzzleUsed = false;
    bool m_bBluePuzzleUsed = false;
    int m_iTriesCnt = 0;
    std::string m_strDigits = kStartDigits; // wheel 1 first
    std::string m_strCode = kCode;
    std::vector<std::string> m_vResults;     // "2A 1B" per try, oldest first
    std::vector<std::string> m_vTriedDigits; // the digits of each try, oldest first

    // Wheel k (1..4) turns on past the digits the other wheels show; wheel 2 never turns.
    void TurnWheel(int k);
    bool IsDigitUsedElsewhere(int position) const;
    int CountDigitsInPlace() const; // B
    int CountDigitsPresent() const; // A: right digits in another place
    // One press of CHECK.
    void Try();
    void ResetCode();
    void StartPuzzle();
    void OnSolved();
    void RefreshBoard() { UpdateParticles(); }

    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool HasPendingActions(std::vector<int>& visited) override;
    bool IsPlayable() const override { return m_iCurState == kInPlay; }
    bool IsWon() const override { return m_iCurState == kSolved; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    bool HasOwnPendingActions() override;

private:
    void FitPiece(bool& flag, const char* item, const char* animation);
    // A piece in the inventory whose place on the machine is still empty.
    bool HasPieceToFit() const;
};
