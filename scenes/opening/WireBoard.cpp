/*
 * Holds the state of a wire puzzle: lamp pairs on a square grid, one wire per colour, and the cell
 * pictures derived from those wires. SetLayout places the lamps, ClickLamp starts a wire at one of
 * them, Step pulls it on cell by cell, and Press or a finished pair lets it go. A wire is kept in
 * m_ChainColor as its corner points, so neighbouring points must share a row or column. m_Cells is
 * redrawn from the chains by RebuildCells, and Step reads it back to see whether a cell is free.
 * Write and Read save lamps and chains; the cells are rebuilt on load.
 */
#include "scenes/opening/WireBoard.h"

#include "studio/hxXml.h"

#include <cstdlib>
#include <string>

namespace {

// Grid cells of a colour's two lamps. A negative x1 marks a colour the board leaves out, which is
// the one field SetLayout tests.
struct LampPair {
    int x1, y1, x2, y2;
};
constexpr LampPair kNoPair = {-1, -1, -1, -1};

// The six boards: per colour its two lamps, or no pair.
constexpr LampPair kLampLayouts[TWireBoard::kLayouts][TWireBoard::kColours] = {
    {{0, 0, 2, 3}, {5, 1, 0, 6}, {5, 2, 3, 4}, {4, 4, 4, 6}, {5, 5, 3, 6}, {1, 6, 2, 6}, kNoPair, kNoPair},
    {{0, 3, 1, 6}, {5, 1, 5, 3}, {0, 0, 6, 3}, {1, 5, 2, 3}, {2, 4, 6, 5}, {0, 2, 3, 4}, {3, 5, 6, 4}, {0, 1, 4, 4}},
    {{3, 0, 4, 4}, {0, 0, 3, 4}, {0, 1, 5, 1}, {1, 1, 2, 4}, {4, 0, 6, 6}, kNoPair, {1, 4, 4, 5}, kNoPair},
    {{5, 3, 4, 5}, {0, 0, 3, 3}, {0, 5, 3, 5}, {2, 0, 0, 6}, {1, 0, 0, 4}, kNoPair, {2, 1, 5, 2}, kNoPair},
    {{0, 2, 4, 3}, {4, 0, 6, 6}, {1, 2, 2, 5}, {0, 0, 5, 1}, {0, 1, 2, 2}, {2, 4, 3, 5}, {2, 3, 5, 6}, kNoPair},
    {{5, 0, 2, 5}, {3, 3, 6, 5}, {0, 0, 3, 6}, {3, 1, 4, 4}, {3, 5, 6, 6}, {6, 0, 4, 1}, kNoPair, {3, 2, 6, 4}},
};

bool OnGrid(int x, int y)
{
    return x >= 0 && x < TWireBoard::kSize && y >= 0 && y < TWireBoard::kSize;
}

bool OnGrid(TWirePoint p)
{
    return OnGrid(p.x, p.y);
}

int Sign(int v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Inclusive at both ends and indifferent to the order of a and b, because a wire segment may run
// towards smaller coordinates.
bool Between(int v, int a, int b)
{
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}

std::string Name(const char* prefix, int i)
{
    return prefix + std::to_string(i);
}

} // namespace

// An unused colour yields an empty name. For a used one, which 0 gives the first lamp and any
// other value the second, so a lamp at (2, 3) is "lamp_2_3".
std::string TWireEndPoints::GetLampName(int which) const
{
    if (!used)
        return std::string();
    const int x = which == 0 ? P1x : P2x;
    const int y = which == 0 ? P1y : P2y;
    return "lamp_" + std::to_string(x) + "_" + std::to_string(y);
}

TWirePoint TWireBoard::MouseToCell(int mouseX, int mouseY)
{
    // Single precision and truncation towards zero, as the board was laid out with.
    auto cell = [](int v, int origin) {
        // The factor is 1/75, so a cell is 75 pixels wide. With origin 243, mouse x 400 gives 157
        // / 75 = 2.09, hence column 2. Positions outside the board are clamped to the border
        // cells.
        int c = int(float(v - origin) * 0.013333334f);
        return c < 0 ? 0 : c > kSize - 1 ? kSize - 1 : c;
    };
    return {cell(mouseX, 243), cell(mouseY, 71)};
}

// The shape tells on which side of the end cell the wire lies, so the first point of a rightward
// run and the last point of a leftward run both give 3. Sides by shape: 1 is -x, 2 is -y, 3 is +x,
// 4 is +y. When dx and dy are both zero the dy < 0 answer is used.
int TWireBoard::GetEndShape(bool isFirst, int dx, int dy)
{
    if (dx > 0)
        return isFirst ? 3 : 1;
    if (dx < 0)
        return isFirst ? 1 : 3;
    if (dy > 0)
        return isFirst ? 4 : 2;
    return isFirst ? 2 : 4;
}

// A corner looks the same whichever way the wire runs through it, so each test pairs a turn with
// its reverse. Shape 7 joins the -x and +y sides, 8 joins +x and +y, 9 joins +x and -y, and 10
// takes what remains, -x and -y. For example (0,0), (2,0), (2,1) turns from +x to +y and gives 7.
int TWireBoard::GetCornerShape(TWirePoint p0, TWirePoint p1, TWirePoint p2)
{
    const int dx1 = p1.x - p0.x, dy1 = p1.y - p0.y;
    const int dx2 = p2.x - p1.x, dy2 = p2.y - p1.y;
    if ((dx1 > 0 && dy2 > 0) || (dy1 < 0 && dx2 < 0))
        return 7;
    if ((dy1 < 0 && dx2 > 0) || (dx1 < 0 && dy2 > 0))
        return 8;
    if ((dy1 > 0 && dx2 > 0) || (dx1 < 0 && dy2 < 0))
        return 9;
    return 10;
}

std::string TWireBoard::GetWireColour(int colour)
{
    static const char* const kColourTexts[kColours] = {"0xff00ff0c", "0xffff00ea", "0xffff2d2d", "0xfffcff00",
                                                       "0xff2d2dff", "0xffb450ff", "0xffff8A00", "0xff00fffc"};
    if (colour < 0 || colour >= kColours)
        return "0";
    return kColourTexts[colour];
}

// Replaces the lamp pairs and nothing else: chains, cells and the colour in hand keep their
// values. A bad index returns false and leaves the board untouched.
bool TWireBoard::SetLayout(int index)
{
    if (index < 0 || index >= kLayouts)
        return false;
    for (int i = 0; i < kColours; ++i) {
        const LampPair& pair = kLampLayouts[index][i];
        TWireEndPoints& e = m_EndPoint[i];
        if (pair.x1 < 0) {
            e = TWireEndPoints();
        } else {
            e.P1x = pair.x1, e.P1y = pair.y1, e.P2x = pair.x2, e.P2y = pair.y2;
            e.used = true;
        }
    }
    return true;
}

std::vector<std::string> TWireBoard::UsedLampNames() const
{
    std::vector<std::string> names;
    for (const TWireEndPoints& e : m_EndPoint) {
        if (!e.used)
            continue;
        names.push_back(e.GetLampName(0));
        names.push_back(e.GetLampName(1));
    }
    return names;
}

// Empties the chains without redrawing, so m_Cells keeps the old pictures until RebuildCells next
// runs.
void TWireBoard::ClearUsedWires()
{
    for (int i = 0; i < kColours; ++i)
        if (m_EndPoint[i].used)
            m_ChainColor[i].clear();
}

int TWireBoard::FindEndPointAt(int x, int y) const
{
    // Pairs not in use hold (0, 0); every board puts a used lamp there ahead of them.
    for (int i = 0; i < kColours; ++i) {
        const TWireEndPoints& e = m_EndPoint[i];
        if ((e.P1x == x && e.P1y == y) || (e.P2x == x && e.P2y == y))
            return i;
    }
    return kNone;
}

// A wire may be started from either lamp, so both directions count. At least two points are
// needed, since a freshly clicked lamp is a chain of one.
bool TWireBoard::IsChainComplete(int colour) const
{
    if (colour < 0 || colour >= kColours)
        return false;
    const std::vector<TWirePoint>& chain = m_ChainColor[colour];
    if (chain.size() < 2)
        return false;
    const TWireEndPoints& e = m_EndPoint[colour];
    const TWirePoint p1{e.P1x, e.P1y}, p2{e.P2x, e.P2y};
    return (chain.front() == p1 && chain.back() == p2) || (chain.front() == p2 && chain.back() == p1);
}

bool TWireBoard::AreAllChainsComplete() const
{
    for (int i = 0; i < kColours; ++i)
        if (m_EndPoint[i].used && !IsChainComplete(i))
            return false;
    return true;
}

// Returns true only when a wire is picked up. If one is already in hand, the click just drops it,
// whatever lamp was hit.
bool TWireBoard::ClickLamp(const std::string& widgetName)
{
    if (m_iCurColor != kNone) {
        m_iCurColor = kNone;
        return false;
    }
    for (int i = 0; i < kColours; ++i) {
        const TWireEndPoints& e = m_EndPoint[i];
        for (int which = 0; which < 2; ++which) {
            if (e.GetLampName(which) != widgetName)
                continue;
            m_iCurColor = i;
            // Starting again from either lamp throws away the colour's earlier wire, even a
            // finished one.
            m_ChainColor[i].assign(1, which == 0 ? TWirePoint{e.P1x, e.P1y} : TWirePoint{e.P2x, e.P2y});
            RebuildCells();
            return true;
        }
    }
    return false;
}

// Lets go of the wire in hand but keeps what has been drawn. The result tells whether there was a
// wire to drop.
bool TWireBoard::Press()
{
    if (m_iCurColor == kNone)
        return false;
    m_iCurColor = kNone;
    return true;
}

// Keeps straight runs down to their two ends: (0,0), (1,0) plus (2,0) becomes (0,0), (2,0). The
// first point is never removed, so the chain still starts at its lamp.
void TWireBoard::AppendMerged(std::vector<TWirePoint>& chain, TWirePoint p)
{
    chain.push_back(p);
    const size_t n = chain.size();
    if (n < 3)
        return;
    const TWirePoint a = chain[n - 3], b = chain[n - 2], c = chain[n - 1];
    if ((a.x == b.x && b.x == c.x) || (a.y == b.y && b.y == c.y))
        chain.erase(chain.end() - 2);
}

TWireBoard::StepResult TWireBoard::Step(TWirePoint m)
{
    StepResult result;
    const int cur = m_iCurColor;
    if (cur < 0 || cur >= kColours || m_ChainColor[cur].empty()) {
        m_iCurColor = kNone;
        return result;
    }
    const TWirePoint last = m_ChainColor[cur].back();
    // Accepts just the four direct neighbours of the wire's end. From (2,2), a move to (3,3) has
    // distance 2 and is ignored, so a longer move must be fed in one cell at a time. The grid test
    // also guards the m_Cells lookup below.
    if (std::abs(m.x - last.x) + std::abs(m.y - last.y) != 1 || !OnGrid(m))
        return result;

    const int lamp = FindEndPointAt(m.x, m.y);
    // Another colour's lamp blocks the way: the wire stays as it is and in hand, and just the
    // sound count rises.
    if (lamp != kNone && lamp != cur) {
        ++result.failSounds;
    } else {
        bool hit = false;
        for (int k = 0; k < kColours; ++k) {
            std::vector<TWirePoint>& chain = m_ChainColor[k];
            for (size_t j = 0; j + 1 < chain.size(); ++j) {
                const TWirePoint a = chain[j], b = chain[j + 1];
                const bool alongY = a.x == m.x && b.x == m.x && Between(m.y, a.y, b.y);
                const bool alongX = a.y == m.y && b.y == m.y && Between(m.x, a.x, b.x);
                if (!alongY && !alongX)
                    continue;
                ++result.failSounds;
                hit = true;
                // Points up to the segment's start survive. For the wire in hand, the new cell is
                // then added, which cuts off a loop or pulls the wire back: (0,0), (3,0) moved to
                // (2,0) becomes (0,0), (2,0).
                chain.resize(j + 1);
                if (k == cur) {
                    chain.push_back(m);
                } else {
                    // The cut wire ends just short of the crossing, on its own side.
                    TWirePoint n = m;
                    // Steps one cell back towards a. With a = (0,0), b = (4,0) and a crossing at
                    // (3,0), the other wire ends at (2,0).
                    if (a.x == b.x)
                        n.y += m.y >= a.y ? -1 : 1;
                    else
                        n.x += m.x >= a.x ? -1 : 1;
                    // A crossing right next to a steps back onto a itself, which is already in the
                    // chain and must not be added twice.
                    if (OnGrid(n) && !(chain.back() == n))
                        chain.push_back(n);
                }
                // The chain has just been shortened, so its remaining segments are no longer there
                // to test; the search moves on to the next colour.
                break;
            }
        }
        if (!hit) {
            std::vector<TWirePoint>& chain = m_ChainColor[cur];
            if (m_Cells[m.x][m.y].frame == 0) {
                AppendMerged(chain, m);
            } else if (chain.size() >= 2) {
                AppendMerged(chain, m);
                m_iCurColor = kNone;
            }
        }
        RebuildCells();
        result.changed = true;
    }
    // Reaching the partner lamp releases the wire, and this too is counted in failSounds.
    if (IsChainComplete(cur)) {
        m_iCurColor = kNone;
        ++result.failSounds;
    }
    return result;
}

void TWireBoard::SetCell(TWirePoint p, int colour, int frame)
{
    if (OnGrid(p))
        m_Cells[p.x][p.y] = {colour, frame};
}

// Redraws all cells from the chains, so it has to follow a chain change before Step can trust
// frame 0 as a free cell. Where chains overlap, the higher colour index wins. For (0,0), (2,0),
// (2,1) the frames are 3 at the start, 6 at (1,0), 7 at the corner and 2 at the end.
void TWireBoard::RebuildCells()
{
    for (auto& column : m_Cells)
        for (TWireCell& cell : column)
            cell = TWireCell();
    for (int i = 0; i < kColours; ++i) {
        const std::vector<TWirePoint>& chain = m_ChainColor[i];
        if (chain.empty())
            continue;
        if (chain.size() == 1) {
            SetCell(chain[0], i, 1);
            continue;
        }
        const size_t segments = chain.size() - 1;
        for (size_t j = 0; j < segments; ++j) {
            const TWirePoint a = chain[j], b = chain[j + 1];
            // Two equal points occur when a wire is pulled back onto its starting lamp. Such a
            // segment has no cells between its ends, and dy becomes -1 so that an end shape can
            // still be chosen.
            const bool alongX = a.x != b.x;
            int dx = 0, dy = 0;
            if (alongX)
                dx = Sign(b.x - a.x);
            else
                dy = a.y != b.y ? Sign(b.y - a.y) : -1;
            // Cells strictly between the two points.
            if (alongX) {
                for (int x = a.x + dx; x != b.x; x += dx)
                    SetCell({x, a.y}, i, 6);
            } else if (a.y != b.y) {
                for (int y = a.y + dy; y != b.y; y += dy)
                    SetCell({a.x, y}, i, 5);
            }
            if (j == 0)
                SetCell(a, i, GetEndShape(true, dx, dy));
            if (j + 1 == segments)
                SetCell(b, i, GetEndShape(false, dx, dy));
            else
                SetCell(b, i, GetCornerShape(a, b, chain[j + 2]));
        }
    }
}

void TWireBoard::Write(TiXmlElement* element) const
{
    for (int i = 0; i < kColours; ++i) {
        const TWireEndPoints& e = m_EndPoint[i];
        element->SetAttribute(Name("m_EndPointP10_", i).c_str(), e.P1x);
        element->SetAttribute(Name("m_EndPointP11_", i).c_str(), e.P1y);
        element->SetAttribute(Name("m_EndPointP20_", i).c_str(), e.P2x);
        element->SetAttribute(Name("m_EndPointP21_", i).c_str(), e.P2y);
        element->SetAttribute(Name("m_EndPoint_", i).c_str(), e.used ? "1" : "0");
        const std::vector<TWirePoint>& chain = m_ChainColor[i];
        element->SetAttribute(Name("m_ChainColorSize", i).c_str(), int(chain.size()));
        for (size_t j = 0; j < chain.size(); ++j) {
            // Colour and point index are joined without a separator: colour 1, point 12 gives
            // "112". This stays unambiguous while the colour index is a single digit.
            const std::string suffix = std::to_string(i) + std::to_string(j);
            element->SetAttribute(("m_ChainColorX" + suffix).c_str(), chain[j].x);
            element->SetAttribute(("m_ChainColorY" + suffix).c_str(), chain[j].y);
        }
    }
}

void TWireBoard::Read(const TiXmlElement* element)
{
    for (int i = 0; i < kColours; ++i) {
        TWireEndPoints& e = m_EndPoint[i];
        ReadXmlIntAttribute(element, Name("m_EndPointP10_", i).c_str(), &e.P1x);
        ReadXmlIntAttribute(element, Name("m_EndPointP11_", i).c_str(), &e.P1y);
        ReadXmlIntAttribute(element, Name("m_EndPointP20_", i).c_str(), &e.P2x);
        ReadXmlIntAttribute(element, Name("m_EndPointP21_", i).c_str(), &e.P2y);
        ReadXmlBoolAttribute(element, Name("m_EndPoint_", i).c_str(), &e.used);
        // Lamps off the grid make the whole pair unused.
        if (!OnGrid(e.P1x, e.P1y) || !OnGrid(e.P2x, e.P2y))
            e = TWireEndPoints();

        std::vector<TWirePoint>& chain = m_ChainColor[i];
        chain.clear();
        int size = 0;
        ReadXmlIntAttribute(element, Name("m_ChainColorSize", i).c_str(), &size);
        // An impossible length leaves this colour without a wire, while the other colours still
        // load.
        if (size < 0 || size > kMaxChain)
            continue;
        bool valid = true;
        for (int j = 0; j < size && valid; ++j) {
            const std::string suffix = std::to_string(i) + std::to_string(j);
            TWirePoint p;
            ReadXmlIntAttribute(element, ("m_ChainColorX" + suffix).c_str(), &p.x);
            ReadXmlIntAttribute(element, ("m_ChainColorY" + suffix).c_str(), &p.y);
            // Points must lie on the grid and in line with the one before, as RebuildCells draws
            // straight segments between them. One bad point discards the whole chain.
            valid = OnGrid(p) && (chain.empty() || chain.back().x == p.x || chain.back().y == p.y);
            chain.push_back(p);
        }
        if (!valid)
            chain.clear();
    }
    // The colour in hand is not saved, so loading always starts with no wire held.
    m_iCurColor = kNone;
    RebuildCells();
}
