// Any bytes read as a layout file load or fail cleanly: widgets are created, updated and
// drawn for a frame (seconds apart, so the particles and ropes run), read back, deleted by
// name and their layout closed, without touching freed memory, running for ever or asking
// for unbounded memory.
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "fuzz/FuzzStudio.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    hxManager& mgr = fuzzstudio::Start();
    {
        TiXmlDocument doc;
        ParseXmlText(doc, bytes);
        if (mgr.LoadLayoutDocument(&doc, "fuzz", size % 2 == 0)) {
            fuzzstudio::UpdateAndDrawAll(mgr, 34);
            std::string victim;
            for (auto& [name, w] : mgr.GetWidgets()) {
                for (int i = 0; i < w->GetPropertyCount(); ++i) {
                    std::string text;
                    w->GetPropertyText(i, text);
                }
                if (victim.empty() && name != "Screen")
                    victim = name;
            }
            if (!victim.empty())
                mgr.DeleteWidget(victim);
            mgr.ScrollLayers(float(size));
            // A second load reuses the widgets; the second frame comes seconds later.
            mgr.LoadLayoutDocument(&doc, "fuzz", true);
            fuzzstudio::UpdateAndDrawAll(mgr, 3000);
            mgr.CloseLayout("fuzz");
        }
        mgr.LoadWidgetFromLayout(&doc, "a");
    }
    hxShutdown();
    return 0;
}
