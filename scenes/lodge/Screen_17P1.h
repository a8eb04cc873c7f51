#pragma once
// TScreen_17P1: the rotating tiles of the cellar. The pattern chains start the board; a click
// turns a tile to its next of three orientations, and the board is solved when every dot a
// tile's lines reach is reached by a neighbouring tile too. The bird statuette is the reward.
#include "scenes/common/PuzzleScene.h"

#include <string>
#include <utility>
#include <vector>

// The board: 16 x 16 cells, each with a tile kind (one character, '0' for no tile) and an
// orientation code. Codes are kept in column order: index 16 x column + row.
struct TTileBoard {
    static constexpr int kSize = 16;
    static constexpr int kCells = kSize * kSize;
    // A link point in half tiles from the tile's centre, x to the right and y upward.
    using TPoint = std::pair<int, int>;

    char kind[kSize][kSize];
    int code[kCells] = {};

    TTileBoard();
    static int Index(int r, int c) { return kSize * c + r; }
    int& Code(int r, int c) { return code[Index(r, c)]; }
    int Code(int r, int c) const { return code[Index(r, c)]; }
    // A kind and orientation's link points; a code outside 0..2 links as orientation 2.
    static std::vector<TPoint> GetTileLinks(char kind, int code);
    bool IsLinked(int r, int c, int x, int y) const;
    bool IsSolved() const;
    // The next orientation, always within 0..2 (also from a code a save brought outside).
    static int NextCode(int code);
    // The kind a tile's image name gives: the lower-cased text's character 21, kept when
    // character 20 is "1", else made upper case; '0' when the text is shorter.
    static char KindFromImage(const std::string& image);
    // The cell under a layout point; false outside the board.
    static bool CellFromPoint(int x, int y, int& r, int& c);
    // The codes as digits in index order, and back: at most kCells characters are read.
    std::string CodeText() const;
    void ReadCodeText(const std::string& text);
    void SetSolution();
};

class TScreen_17P1 : public TPuzzleScene {
public:
    static constexpr const char* kPatternChains = "inventory_pattern_chains";

    TScreen_17P1();

    bool m_bPatternChainsUsed = false; // scene 17 reads it
    std::string m_iCellCode;           // the board's codes as saved (see TTileBoard::CodeText)
    TTileBoard m_board;
    std::string m_lastHighlighted;

    static std::string CellWidget(int r, int c);

    void SaveState() override;
    void LoadState(bool flagsOnly) override;
    void OnTargetObjectClick(hxWidget* widget) override;
    void OnPickableObjectPicked(hxWidget* widget, TPickableObject& object) override;
    bool MakeHint() override;
    bool IsPlayable() const override { return m_iCurState == 1; }
    bool IsWon() const override { return m_iCurState == 3; }
    std::string TaskText() const override;
    void OnSkip() override;

    void StartPuzzle();
    void OnPuzzleSolved();
    // The tile kinds from the layout's cell widgets.
    void ReadTileKinds();

protected:
    void RegisterObjects() override;
    void RestoreScene() override;
    void UpdateSceneParticles() override;
    void UpdateScene() override;
    bool HasOwnPendingActions() override;
};
