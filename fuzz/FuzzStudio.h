#pragma once
// What the studio fuzz targets share: a resource source whose every image is one small
// picture (so bitmaps, particles and ropes really draw), and one frame of update and
// drawing of every widget onto a screen-sized picture.
#include <memory>
#include <string>

#include "app/Widget.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxWidgetResources.h"

namespace fuzzstudio {

class Resources : public hxWidgetResources {
public:
    Resources()
    {
        m_image.Allocate(16, 16);
        hxSetWidgetResources(this);
    }
    Fw::Image* GetImage(const std::string& name, int, const hxChromaKeyParams*) override
    {
        return name.empty() ? nullptr : &m_image;
    }
    HitMask* GetHitMask(const std::string&) override { return nullptr; }
    Fw::Font* GetFont(const std::string&) override { return nullptr; }
    unsigned GetVideoStepCount() override { return 0; }

private:
    Fw::MemoryImage m_image;
};

// The run's clock: game time moves only when a target moves it.
inline platform::FakeClock& Clock()
{
    static platform::FakeClock clock(100000);
    static const bool installed = [] {
        platform::SetClock(&clock);
        hxGameClock::Start();
        return true;
    }();
    (void)installed;
    return clock;
}

// A fresh studio layer for one input, with the log silenced; hxShutdown ends it.
inline hxManager& Start()
{
    static const bool quiet = [] {
        platform::SetLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    Clock();
    hxInit(nullptr, false);
    return *hxManager::Get();
}

// Moves the game time on, then updates and draws every widget of the manager once, as the
// screen would.
inline void UpdateAndDrawAll(hxManager& mgr, uint32_t ms)
{
    Clock().Advance(ms);
    static Resources resources;
    static Fw::MemoryImage screen = [] {
        Fw::MemoryImage s;
        s.Allocate(1024, 768);
        return s;
    }();
    for (auto& [name, w] : mgr.GetWidgets()) {
        auto* fw = dynamic_cast<Fw::Widget*>(w);
        if (!fw)
            continue;
        fw->Update();
        Fw::Graphics g(&screen);
        g.clipRect = Fw::Rect(0, 0, screen.width, screen.height);
        g.translateX = fw->x;
        g.translateY = fw->y;
        fw->Draw(g);
    }
}

} // namespace fuzzstudio
