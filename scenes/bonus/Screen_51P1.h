#pragma once
// TScreen_51P1: the faded portal painting of the frozen room (scene 51). The paintbrush of the
// arena restores it into a memory game: twenty tiles hide ten pairs of runes, turned two at a
// time; the tenth pair found (or the skip) opens the way to the bonus hub, scene 52, two
// seconds later. Scene 51 reads the state word (0 waiting for the brush, 1 in play, 2 solved).
#include "scenes/common/PuzzleScene.h"

#include <string>

class TScreen_51P1 : public TPuzzleScene {
public:
    static constexpr int kPairs = 10;
    static constexpr int kSideA = 0, kSideB = 1;
    static constexpr int kWaiting = 0, kInPlay = 1, kSolved = 2;
    static constexpr float kOpenSpeed = 3.0f;
    static constexpr float kMismatchSpeed = 0.45f;
    static constexpr const char* kPaintbrush = "inventory_CE_paintbrush";

    TScreen_51P1();

    // [pair - 1][side]: the tile is face up (open or found). Saved as "m_bSymbol" with the
    // side digit and the pair index digit.
    bool m_bSymbol[kPairs][2] = {};
    int m_iOpenPair = 0; // the pair 1..10 of the one open, unmatched tile; 0 none (not saved)

    // The pair and side of a tile's name ("3_A": 3, side A); false for any other name, and for
    // a pair outside 1..10.
    static bool ParseTile(const std::string& name, int& pair, int& side);
    // "screen\\screen_51_p1\\3_A" followed by the suffix ("_false.xml", "_true.xml", ".xml").
    std::string TileAnimation(int pair, int side, const char* suffix) const;
    bool IsSolved() const;
    bool IsTileAnimationPlaying() const;
    // A click on a tile (pair 1..10, side 0 or 1) while the puzzle is in play.
    void ClickTile(int pair, int side);
    void StartPuzzle();
    void OnSolved();

    void LoadState(bool flagsOnly) override;
    void OnSpotClick(hxWidget* widget, const std::string& name) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == kInPlay; }
    bool IsWon() const override { return m_iCurState == kSolved; }
    std::string TaskText() const override;
    void OnSkip() override;

protected:
    void RegisterObjects() override;
    bool HasOwnPendingActions() override;

private:
    void PlayTile(int pair, int side, const char* suffix, float speed);
};
