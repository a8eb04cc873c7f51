#pragma once
// The studio's test fixture: a fake clock, an application object whose screen transform
// comes from the "Screen" widget, and a fresh studio layer per test.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppBase.h"
#include "app/WidgetManager.h"
#include "platform/Clock.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxScreen.h"
#include "studio/hxWidgetEx.h"

namespace studiotest {

class StudioApp : public Fw::AppBase {
public:
    StudioApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
        width = 1024;
        height = 768;
    }
    void OnFrame() override {}
    void GetScreenTransform(float* x, float* y, float* scale, float* ox, float* oy) override
    {
        hxScreen::GetScreenTransform(x, y, scale, ox, oy);
    }
    // As the game's application: a widget's draw reads its one layer's entries.
    void GetScreenTransformAt(unsigned layer, float* x, float* y, float* scale, float* ox, float* oy) override
    {
        hxScreen::GetLayerTransform(layer, x, y, scale, ox, oy);
    }
};

// A leaf class with one property of each kind, recording the texts it is given.
class TestLeaf : public hxWidgetEx<Fw::Widget> {
public:
    explicit TestLeaf(const hxCreateInfo& info);
    void GetPropertyText(int i, std::string& out) override;
    void SetPropertyText(int i, const std::string& text, int flags) override;

    Fw::Color tint{255, 255, 255, 255};
    float alpha = 1.0f;
    std::string label;
    std::vector<std::string> textsSet;
};
hxWidget* CreateTestLeaf(const hxCreateInfo& info);

// Records the bus messages that reach the editor callback.
struct BusEntry {
    int code = 0;
    int flags = 0;
    std::string name;               // the bus target name
    std::vector<std::string> texts; // message 15: widget, property, old, new
    std::vector<int> ints;          // message 15: type, flags
};
struct BusLog {
    static std::vector<BusEntry>& Messages();
    static int Callback(const hxMessage* m, int flags, const char* name);
    static std::vector<int> Codes();
    static int Count(int code);
};

class StudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    hxManager& Mgr() { return *hxManager::Get(); }
    // Advances the fake clock (and so the game clock) by seconds.
    void AdvanceSeconds(double s) { clock.AdvanceMicroseconds(int64_t(s * 1e6 + 0.5)); }
    hxWidget* MakeScreen() { return Mgr().CreateWidget("Screen", "Screen", nullptr, ""); }
    TestLeaf* MakeLeaf(const std::string& name, hxWidget* parent = nullptr);

    platform::FakeClock clock{1000};
    std::unique_ptr<platform::ScopedClock> scopedClock;
    std::unique_ptr<StudioApp> app;
};

} // namespace studiotest
