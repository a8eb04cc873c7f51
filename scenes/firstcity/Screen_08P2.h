#pragma once
// TScreen_08P2: the poster puzzle of the theatre square. Four posters show four items each,
// mixed up between the posters; two items of one row change places until every poster shows
// its own. The matches are the reward.
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_08P2 : public TPuzzleScene {
public:
    static constexpr int kPosters = 4, kRows = 4;
    static constexpr const char* kSolvedRow = "ABCD";
    static const char* const kStartRows[kRows];

    TScreen_08P2();

    bool m_bMatchesTaken = false; // the reward was taken (scene 08 reads it)
    std::string m_sRow[kRows];    // letter p - 1 of row r - 1: the variant poster p shows
    int m_iSelectedPoster = 0;    // 1..4, 0 none (not saved)
    int m_iSelectedRow = 0;

    // A saved row is used only when it is four letters A..D.
    static bool ValidRow(const std::string& row);
    bool IsSolved() const;
    void SolvePuzzle();
    void RefreshPosters() { UpdateParticles(); }

    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnTargetObjectMouseEnter(hxCallbackArgs* args) override;
    void OnTargetObjectMouseLeave(hxCallbackArgs* args) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == 0; }
    bool IsWon() const override { return m_bMatchesTaken; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    void UpdateSceneParticles() override;
    int MusicTrack() const override;
    bool HasOwnPendingActions() override { return m_iCurState <= 1 || !m_bMatchesTaken; }

private:
    void Exchange(int poster, int row);
};
