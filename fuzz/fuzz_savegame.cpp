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

void Check(const THiddenObjectGame& g)
{
    if (g.m_hiddenObjects.size() > 1000 || g.m_targets.size() > 1000 || g.m_pickables.size() > 1000)
        std::abort();
    for (const THiddenObject& e : g.m_hiddenObjects)
        if (e.count < 0 || e.count > THiddenObject::kMaxSubObjects || size_t(e.count) != e.subObjects.size())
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
            if (back.m_hiddenObjects.size() != g.m_hiddenObjects.size() || back.m_tasks.size() != g.m_tasks.size() ||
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
