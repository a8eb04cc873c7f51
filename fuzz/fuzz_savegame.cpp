// Any bytes read as a save game: the document is parsed or refused, and every element is
// given to a scene's base loader in both modes; what loads stays within the list limits
// and writes back into a document that loads to the same lists.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/HiddenObjectGame.h"
#include "studio/hxXml.h"

#include <tinyxml.h>

namespace {

void Check(THiddenObjectGame& g)
{
    // Every usable object also makes the widget it is used on a target.
    if (g.HiddenObjects().size() > 1000 || g.Targets().size() > 2000 || g.Pickables().size() > 1000)
        std::abort();
    for (const THiddenObjectGame::THiddenObject& e : g.HiddenObjects())
        if (e.count < 0 || e.count > THiddenObjectGame::kMaxSubObjects || size_t(e.count) != e.sub.size())
            std::abort();
}

void Visit(TiXmlElement* e, int& budget)
{
    for (; e && budget > 0; e = e->NextSiblingElement(), --budget) {
        if (e->FirstChildElement("HiddenObjectGame")) {
            THiddenObjectGame fields;
            fields.Load(e, true);
            THiddenObjectGame g;
            g.Load(e, false);
            Check(g);
            TiXmlElement holder("S");
            g.Save(&holder);
            THiddenObjectGame back;
            back.Load(&holder, false);
            Check(back);
            if (back.HiddenObjects().size() != g.HiddenObjects().size() || back.Tasks().size() != g.Tasks().size() ||
                back.m_iCurState != g.m_iCurState)
                std::abort();
        }
        Visit(e->FirstChildElement(), budget);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TiXmlDocument doc;
    if (!ParseXmlText(doc, std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    int budget = 200;
    Visit(doc.FirstChildElement(), budget);
    return 0;
}
