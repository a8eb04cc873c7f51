#pragma once
// The wiring board of the lamp panel: a 7 x 7 grid with up to eight pairs of coloured
// lamps. A wire starts at a lamp and follows the mouse cell by cell; it cannot enter a lamp
// of another colour, running over a wire cuts that wire back, and reaching the other lamp
// of its colour completes it. The board keeps the wires as their corner points and
// rebuilds the tile of every cell from them.
#include <string>
#include <vector>

class TiXmlElement;

struct TWirePoint {
    int x = 0, y = 0;
    bool operator==(const TWirePoint&) const = default;
};

struct TWireEndPoints {
    int P1x = 0, P1y = 0, P2x = 0, P2y = 0;
    bool used = false;
    // "lamp_<x>_<y>" of the first (0) or second (1) lamp; empty when the pair is not used.
    std::string GetLampName(int which) const;
};

struct TWireCell {
    int colour = 8; // 8: no wire
    int frame = 0;  // tile frame, see GetEndShape and GetCornerShape
};

class TWireBoard {
public:
    static constexpr int kSize = 7;
    static constexpr int kColours = 8;
    static constexpr int kNone = 8;
    static constexpr int kLayouts = 6;
    // A wire never crosses itself, so it has at most one point a cell, and one more while
    // it doubles back onto its own lamp.
    static constexpr int kMaxChain = kSize * kSize + 1;

    // What a drawing step did: the fail sounds it asks for and whether the wires changed.
    struct StepResult {
        int failSounds = 0;
        bool changed = false;
    };

    // The cell under a layout point: 75 pixels a cell from (243, 71), clamped to the grid.
    static TWirePoint MouseToCell(int mouseX, int mouseY);
    static int GetEndShape(bool isFirst, int dx, int dy);
    static int GetCornerShape(TWirePoint p0, TWirePoint p1, TWirePoint p2);
    static std::string GetWireColour(int colour);

    // Puts up lamp layout 0..5 (the colours it lists are used, the others cleared); false
    // and nothing changed for another index.
    bool SetLayout(int index);
    // Names of the used colours' lamps, pair by pair.
    std::vector<std::string> UsedLampNames() const;
    // Empties the wires of the used colours (the lamps stay).
    void ClearUsedWires();

    int FindEndPointAt(int x, int y) const;
    bool IsChainComplete(int colour) const;
    bool AreAllChainsComplete() const;

    // A click on a lamp widget: ends a drawing in progress; otherwise starts the wire of
    // the lamp's colour afresh from the lamp. True when a wire was started.
    bool ClickLamp(const std::string& widgetName);
    // A mouse press anywhere: true when it ended a drawing.
    bool Press();
    // One frame of drawing towards the cell under the mouse.
    StepResult Step(TWirePoint mouse);

    void RebuildCells();

    // The endpoint and wire attributes of every colour, colour by colour.
    void Write(TiXmlElement* element) const;
    // Reads them back. A pair whose lamps lie outside the grid is dropped; a wire whose
    // size or points do not fit the grid, or whose points do not run in straight lines,
    // is emptied. Ends any drawing and rebuilds the cells.
    void Read(const TiXmlElement* element);

    TWireEndPoints m_EndPoint[kColours];
    std::vector<TWirePoint> m_ChainColor[kColours];
    int m_iCurColor = kNone;
    TWireCell m_Cells[kSize][kSize]; // [x][y]

private:
    void AppendMerged(std::vector<TWirePoint>& chain, TWirePoint p);
    void SetCell(TWirePoint p, int colour, int frame);
};
