// SDL events, pushed into SDL's queue on the dummy video driver, travel through the SDL
// back end, the window procedure and the deferred queue to the widgets.
#include "TestApp.h"

#include "platform/Clock.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;
using gvtest::RecWidget;

namespace {

// The fixture builds from the outside in: back end, window system, app, window, then one focused
// widget that logs its calls. A test pushes events, calls Run once to deliver them, and then reads
// the log or the app's state.
class SdlAppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        auto backend = SdlWindowBackend::Create(error);
        // GTEST_SKIP returns from SetUp here, so system stays null and TearDown, which still runs,
        // uses that to know nothing was built.
        if (!backend)
            GTEST_SKIP() << "SDL video is not available: " << error;
        system = std::make_unique<WindowSystem>(std::move(backend));
        previous = WindowSystem::Install(system.get());
        app = std::make_unique<gvtest::TestApp>();
        app->width = 1024;
        app->height = 768;
        // Full screen on the dummy driver's 1024 x 768 desktop: window and widget
        // coordinates are the same.
        app->windowedSetting = false;
        app->widgetManager->Resize(Fw::Rect(0, 0, 1024, 768), Fw::Rect(0, 0, 1024, 768));
        app->CreateMainWindow();
        button = std::make_unique<RecWidget>("button", &log, 400, 300, 224, 168);
        app->widgetManager->AddChild(button.get());
        app->widgetManager->SetFocus(button.get());
        // Delivers whatever opening the window queued, so that the log a test starts with holds
        // nothing from the setup.
        Run();
        log.clear();
    }
    void TearDown() override
    {
        if (!system)
            return;
        // The fixture owns the button, so it leaves the tree before the app goes, and the app goes
        // while its window system is still installed.
        app->widgetManager->RemoveChild(button.get());
        app.reset();
        WindowSystem::Install(previous);
        system.reset();
    }
    // Probes SDL's window ids from 1 to 63 and takes the lowest one in use; 0 means no window was
    // found.
    uint32_t WindowId() const
    {
        for (uint32_t id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id))
                return id;
        return 0;
    }
    // The pump must come first: it moves SDL's events into the deferred queue, which the loop then
    // empties until no message is left.
    void Run()
    {
        app->PumpWindowMessages();
        while (app->ProcessDeferredMessage()) {
        }
    }
    void Push(SDL_Event e) { SDL_PushEvent(&e); }
    SDL_Event Button(uint8_t b, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = b;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Key(SDL_Keycode sym, SDL_Scancode sc, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        return e;
    }
    std::vector<std::string> Events(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        for (auto& e : log)
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        return out;
    }

    // The tests never advance this clock, so clicks pushed one after another have no time between
    // them.
    FakeClock clock{200000};
    ScopedClock scopedClock{clock};
    std::unique_ptr<WindowSystem> system;
    WindowSystem* previous = nullptr;
    std::unique_ptr<gvtest::TestApp> app;
    std::vector<std::string> log;
    std::unique_ptr<RecWidget> button;
};

} // namespace

TEST_F(SdlAppFixture, ClicksAndKeysReachTheWidget)
{
    // The widget sits at 400,300, so window point 512,384 arrives as 112,84, and 500,380 as
    // 100,80.
    Push(Button(SDL_BUTTON_LEFT, true, 512, 384));
    Push(Button(SDL_BUTTON_LEFT, false, 512, 384));
    Push(Button(SDL_BUTTON_RIGHT, true, 500, 380));
    Push(Button(SDL_BUTTON_RIGHT, false, 500, 380));
    // The second right press at the same point counts as a double click, logged as -2;
    // right-button counts are negative.
    Push(Button(SDL_BUTTON_RIGHT, true, 500, 380));
    Push(Button(SDL_BUTTON_RIGHT, false, 500, 380));
    Push(Key(SDLK_b, SDL_SCANCODE_B, true));
    // The key press and the text event together must give one keydown, 66 for 'B', and one char,
    // 98 for 'b'.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = WindowId();
    SDL_strlcpy(text.text.text, "b", sizeof(text.text.text));
    Push(text);
    Push(Key(SDLK_b, SDL_SCANCODE_B, false));
    Run();
    EXPECT_EQ(Events("button:down"),
              (std::vector<std::string>{"button:down 112,84 1", "button:down 100,80 -1", "button:down 100,80 -2"}));
    EXPECT_EQ(Events("button:up").size(), 3u);
    EXPECT_EQ(Events("button:keydown"), (std::vector<std::string>{"button:keydown 66"}));
    EXPECT_EQ(Events("button:char"), (std::vector<std::string>{"button:char 98"}));
}

TEST_F(SdlAppFixture, AltEnterTogglesFullScreen)
{
    // The fixture starts in full screen, so the first Alt+Enter leaves it and the second returns
    // to it.
    Push(Key(SDLK_LALT, SDL_SCANCODE_LALT, true));
    Push(Key(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
    Run();
    EXPECT_TRUE(app->isWindowed);
    auto* w = static_cast<platform::Window*>(app->hwnd);
    EXPECT_FALSE(w->IsFullScreen());
    Push(Key(SDLK_RETURN, SDL_SCANCODE_RETURN, false));
    Push(Key(SDLK_LALT, SDL_SCANCODE_LALT, false));
    Push(Key(SDLK_LALT, SDL_SCANCODE_LALT, true));
    Push(Key(SDLK_RETURN, SDL_SCANCODE_RETURN, true));
    Run();
    EXPECT_FALSE(app->isWindowed);
    // The handle is read again after the toggle instead of reusing the earlier pointer.
    w = static_cast<platform::Window*>(app->hwnd);
    EXPECT_TRUE(w->IsFullScreen());
    EXPECT_EQ(w->WindowRect(), system->Desktop());
}

TEST_F(SdlAppFixture, TheCloseButtonEndsTheRun)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    Run();
    EXPECT_TRUE(app->closedByWindow);
    EXPECT_TRUE(app->shuttingDown);
}
