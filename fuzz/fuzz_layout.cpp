// Any bytes read as a layout file load or fail cleanly: widgets are created, read back,
// deleted by name and their layout closed without touching freed memory.
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "platform/Log.h"
#include "studio/hxManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        platform::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    hxInit(nullptr, false);
    hxManager& mgr = *hxManager::Get();
    {
        TiXmlDocument doc;
        doc.Parse(bytes.c_str());
        if (mgr.LoadLayoutDocument(&doc, "fuzz", size % 2 == 0)) {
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
            // A second load reuses the widgets.
            mgr.LoadLayoutDocument(&doc, "fuzz", true);
            mgr.CloseLayout("fuzz");
        }
        mgr.LoadWidgetFromLayout(&doc, "a");
    }
    hxShutdown();
    return 0;
}
