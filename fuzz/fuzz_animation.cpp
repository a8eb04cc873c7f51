// Any bytes read as an animation file load or fail cleanly: its frames are applied to a
// widget of every class, it plays, runs and stops, its state is saved and restored, and
// the widgets it moved update and draw, without touching freed memory, overflowing a frame
// number or running for ever.
#include <algorithm>
#include <cstdint>
#include <string>

#include <tinyxml.h>

#include "fuzz/FuzzStudio.h"
#include "studio/hxAnimation.h"
#include "studio/hxAnimationManager.h"
#include "studio/hxManager.h"
#include "studio/hxXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    hxManager& mgr = fuzzstudio::Start();
    {
        // The tracks name their widgets "a" to "j"; each is of another class.
        const char* classes[] = {"Bitmap", "TextLabel", "Particle Source", "Rope", "Sinus",
                                 "Edit", "CheckBox", "Slider", "List", "Screen"};
        std::string name = "a";
        for (const char* c : classes) {
            mgr.CreateWidget(c, name.c_str(), nullptr, "");
            if (hxWidget* w = mgr.FindWidget(name))
                w->SetPropertyTextByName("Image", "img", 0);
            ++name[0];
        }
        TiXmlDocument doc;
        ParseXmlText(doc, bytes);
        hxAnimationManager& anims = *hxAnimationManager::Get();
        hxAnimation* a = anims.CreateAnimation("fuzz");
        if (a->LoadFromDocument(doc)) {
            mgr.SetEditorMode(size % 3 == 0);
            // Frame numbers may be anywhere in the int range: count in 64 bits.
            const int64_t first = int64_t(a->totalStart) - 1;
            const int64_t last = std::min<int64_t>(int64_t(a->totalStart) + 40, int64_t(a->totalEnd) + 1);
            for (int64_t f = first; f <= last; ++f)
                a->SetFrame(int(std::clamp<int64_t>(f, INT32_MIN, INT32_MAX)), int(size % 1200), true);
            a->PlayRange(a->totalStart, a->totalEnd, size % 2 == 0, nullptr);
            fuzzstudio::UpdateAndDrawAll(mgr, 34);
            a->Update(hxGameClock::GetGameTime() + 1.5);
            fuzzstudio::UpdateAndDrawAll(mgr, 1500);
            a->Update(1e9);
            TiXmlElement state("S");
            a->SaveState(&state, "A");
            a->LoadState("A", &state, nullptr);
            mgr.SetEditorMode(false);
        }
        anims.ReleaseAnimation("fuzz");
    }
    hxShutdown();
    return 0;
}
