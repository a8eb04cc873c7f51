// Any bytes read as a layout file or an animation file load or fail cleanly: widgets are
// created, read back, deleted by name and their layout closed, and animation frames are
// applied to them, without touching freed memory.
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "platform/Log.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

namespace {

void ExerciseLayout(hxManager& mgr, const TiXmlDocument& doc, size_t size)
{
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

void ExerciseAnimation(hxManager& mgr, const TiXmlDocument& doc, size_t size)
{
    for (const char* name : {"a", "b"})
        mgr.CreateWidget("Bitmap", name, nullptr, "");
    hxAnimationManager& anims = *hxAnimationManager::Get();
    hxAnimation* a = anims.CreateAnimation("fuzz");
    if (!a->LoadFromDocument(doc))
        return;
    mgr.SetEditorMode(size % 3 == 0);
    for (int f = a->totalStart - 1; f <= a->totalStart + 40 && f <= a->totalEnd + 1; ++f)
        a->SetFrame(f, int(size % 1200), true);
    a->PlayRange(a->totalStart, a->totalEnd, size % 2 == 0, nullptr);
    a->Update(1e9);
    TiXmlElement state("S");
    a->SaveState(&state, "A");
    a->LoadState("A", &state, nullptr);
    anims.ReleaseAnimation("fuzz");
}

} // namespace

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
        ParseXmlText(doc, bytes);
        if (doc.FirstChildElement("AnimationContainer"))
            ExerciseAnimation(mgr, doc, size);
        else
            ExerciseLayout(mgr, doc, size);
    }
    hxShutdown();
    return 0;
}
