#pragma once
// An application object with its main window on the headless window system, a fake
// clock, and helpers to inject input and drain the deferred queue.
#include "TestApp.h"

#include "platform/Clock.h"
#include "platform/window/HeadlessWindowBackend.h"
#include "platform/window/WindowSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gvtest {

class WindowAppFixture : public ::testing::Test {
protected:
    void SetUp() override { Headless().SetDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040}); }

    // Makes the application and its main window (windowed unless told otherwise).
    TestApp& MakeApp(bool windowed = true)
    {
        app = std::make_unique<TestApp>();
        app->width = 1024;
        app->height = 768;
        app->windowedSetting = windowed;
        app->widgetManager->Resize(Fw::Rect(0, 0, 1024, 768), Fw::Rect(0, 0, 1024, 768));
        app->CreateMainWindow();
        Pump();
        Drain();
        return *app;
    }
    platform::Window* Main() const { return static_cast<platform::Window*>(app->hwnd); }
    platform::HeadlessWindowBackend& Headless()
    {
        return static_cast<platform::HeadlessWindowBackend&>(ws->GetBackend());
    }
    // The loop's message phase: take what the window system has, then the whole queue.
    void Pump() { app->PumpWindowMessages(); }
    void Drain()
    {
        while (app->ProcessDeferredMessage()) {
        }
    }
    void PumpAndDrain()
    {
        Pump();
        Drain();
    }
    RecWidget* AddWidget(const std::string& name, float x, float y, int w, int h)
    {
        widgets.push_back(std::make_unique<RecWidget>(name, &log, x, y, w, h));
        app->widgetManager->AddChild(widgets.back().get());
        return widgets.back().get();
    }
    void Key(int vk, bool down) { ws->OnKey(vk, down); }
    void Click(platform::MouseButton b, platform::Point at)
    {
        ws->OnMouseButton(Main(), b, true, at);
        ws->OnMouseButton(Main(), b, false, at);
    }
    // The widget log without hover and update noise.
    std::vector<std::string> Events(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : log)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }

    platform::FakeClock clock{100000};
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWindowSystem ws{platform::Backend::Headless};
    ScopedThrowingExit noExit;
    std::vector<std::string> log;
    std::unique_ptr<TestApp> app;
    std::vector<std::unique_ptr<RecWidget>> widgets;

    void TearDown() override
    {
        if (app)
            for (auto& w : widgets)
                app->widgetManager->RemoveChild(w.get());
        app.reset();
        widgets.clear();
    }
};

} // namespace gvtest
