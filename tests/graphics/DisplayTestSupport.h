#pragma once
// A display on the simulated adapter for the display and display-image tests: a minimal
// application object, the adapter reset around each test, and a display set up on it.
#include <memory>

#include <gtest/gtest.h>

#include "app/AppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DDAdapter.h"
#include "platform/ddraw/DirectDrawSurface.h"

namespace gvtest {

class DisplayTestApp : public Fw::AppBase {
public:
    DisplayTestApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
    }
    void OnFrame() override {}
};

inline void* TestWindow() { return reinterpret_cast<void*>(uintptr_t(0xA11CE)); }

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<DisplayTestApp>();
        display = new Fw::DDInterface(app.get());
        app->display = display;
    }
    void TearDown() override
    {
        app->display = nullptr;
        delete display;
        app.reset();
    }
    // A fresh display object, as a new window would get.
    void RecreateDisplay()
    {
        app->display = nullptr;
        delete display;
        display = new Fw::DDInterface(app.get());
        app->display = display;
    }
    platform::DDAdapterConfig& Config() { return adapter.Config(); }

    // Sets the display up windowed with the given desktop format and draw size.
    int InitWindowed(const platform::DDPIXELFORMAT& desktop, int w = 32, int h = 24)
    {
        Config().desktopFormat = desktop;
        app->width = app->clientWidth = w;
        app->height = app->clientHeight = h;
        return display->Init(TestWindow(), true);
    }

    platform::ScopedDDAdapter adapter;
    std::unique_ptr<DisplayTestApp> app;
    Fw::DDInterface* display = nullptr;
};

} // namespace gvtest
