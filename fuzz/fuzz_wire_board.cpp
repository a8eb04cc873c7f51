// Any bytes read as the wire panel's saved record: every element is read as lamps and
// wires, which must then lie on the 7 x 7 grid with sizes the grid allows; drawing on what
// was read stays on the grid too, and what is written reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scenes/opening/WireBoard.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

namespace {

bool OnGrid(int x, int y)
{
    return x >= 0 && x < TWireBoard::kSize && y >= 0 && y < TWireBoard::kSize;
}

void Check(const TWireBoard& b)
{
    for (int i = 0; i < TWireBoard::kColours; ++i) {
        const TWireEndPoints& e = b.m_EndPoint[i];
        if (!OnGrid(e.P1x, e.P1y) || !OnGrid(e.P2x, e.P2y))
            std::abort();
        if (b.m_ChainColor[i].size() > size_t(TWireBoard::kMaxChain))
            std::abort();
        for (const TWirePoint& p : b.m_ChainColor[i])
            if (!OnGrid(p.x, p.y))
                std::abort();
    }
    for (const auto& column : b.m_Cells)
        for (const TWireCell& c : column)
            if (c.colour < 0 || c.colour > TWireBoard::kNone || c.frame < 0 || c.frame > 10)
                std::abort();
}

void Visit(const TiXmlElement* e, int& budget, const uint8_t* data, size_t size)
{
    for (; e && budget > 0; e = e->NextSiblingElement(), --budget) {
        TWireBoard board;
        board.Read(e);
        Check(board);
        if (board.m_iCurColor != TWireBoard::kNone)
            std::abort();

        TiXmlElement written("Screen_04P2");
        board.Write(&written);
        TWireBoard back;
        back.Read(&written);
        for (int i = 0; i < TWireBoard::kColours; ++i)
            if (back.m_ChainColor[i] != board.m_ChainColor[i] || back.m_EndPoint[i].used != board.m_EndPoint[i].used)
                std::abort();

        // Draw on what was read: the input's bytes pick lamps and mouse cells.
        for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
            const std::vector<std::string> lamps = board.UsedLampNames();
            if (!lamps.empty() && data[i] % 5 == 0)
                board.ClickLamp(lamps[data[i + 1] % lamps.size()]);
            else
                board.Step(TWireBoard::MouseToCell(243 + (data[i] % 9) * 75 - 40, 71 + (data[i + 1] % 9) * 75 - 40));
            Check(board);
        }
        Visit(e->FirstChildElement(), budget, data, size);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument doc;
    if (!ParseXmlText(doc, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    int budget = 100;
    Visit(doc.FirstChildElement(), budget, data, size);
    return 0;
}
