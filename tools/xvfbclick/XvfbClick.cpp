// Runs the framework's application object on an X server through the SDL back end: the
// 1024 x 768 main window opens, the main loop runs, a click on a widget is made through
// the X server (XTest), and when the widget has received it Alt+F4 is pressed the same
// way, which closes the window and ends the run. Exit code 0 when the widget got the
// click at the right place and the run ended through the window; 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppBase.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowSystem.h"

#ifdef GV_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#else
#include <SDL.h>
#endif

namespace {

constexpr int kX = 400, kY = 300, kW = 224, kH = 168;

// The target: a widget that remembers where it was pressed and released.
class TargetWidget : public Fw::Widget {
public:
    void MouseDown(int lx, int ly, int clicks) override
    {
        ++downs;
        downAt = {lx, ly};
        downClicks = clicks;
    }
    void MouseUp(int lx, int ly, int clicks) override { ++ups; }
    int downs = 0, ups = 0, downClicks = 0;
    platform::Point downAt;
};

#ifdef GV_HAVE_XTEST
bool WithDisplay(const auto& action)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int ev, er, major, minor;
    const bool ok = XTestQueryExtension(d, &ev, &er, &major, &minor);
    if (ok) {
        action(d);
        XFlush(d);
    }
    XCloseDisplay(d);
    return ok;
}
#endif

bool InjectClick(platform::Point screen, platform::Point client)
{
#ifdef GV_HAVE_XTEST
    (void)client;
    return WithDisplay([&](Display* d) {
        XTestFakeMotionEvent(d, -1, screen.x, screen.y, 0);
        XTestFakeButtonEvent(d, 1, True, 0);
        XTestFakeButtonEvent(d, 1, False, 0);
    });
#else
    (void)screen;
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = 1;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = client.x;
        e.button.y = client.y;
        SDL_PushEvent(&e);
    }
    return true;
#endif
}

bool InjectAltF4()
{
#ifdef GV_HAVE_XTEST
    return WithDisplay([](Display* d) {
        const KeyCode alt = XKeysymToKeycode(d, XK_Alt_L), f4 = XKeysymToKeycode(d, XK_F4);
        XTestFakeKeyEvent(d, alt, True, 0);
        XTestFakeKeyEvent(d, f4, True, 0);
        XTestFakeKeyEvent(d, f4, False, 0);
        XTestFakeKeyEvent(d, alt, False, 0);
    });
#else
    for (auto [sym, sc, down] : {std::tuple{SDLK_LALT, SDL_SCANCODE_LALT, true}, {SDLK_F4, SDL_SCANCODE_F4, true},
                                 {SDLK_F4, SDL_SCANCODE_F4, false}, {SDLK_LALT, SDL_SCANCODE_LALT, false}}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
    return true;
#endif
}

class ClickApp : public Fw::AppBase {
public:
    ClickApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
        width = 1024;
        height = 768;
        windowedSetting = true;
        title = "xvfbclick";
        frame.assign(size_t(width) * size_t(height), 0x00303030);
        for (int y = kY; y < kY + kH; ++y)
            for (int x = kX; x < kX + kW; ++x)
                frame[size_t(y) * size_t(width) + size_t(x)] = 0x00C02020;
    }

    void OnFrame() override
    {
        auto* w = static_cast<platform::Window*>(hwnd);
        if (!platform::WindowSystem::Current().IsWindow(w) || shuttingDown)
            return;
        w->Present({frame.data(), width, height, width * 4, platform::FrameView::Format::Xrgb8888});
        ++frames;
        const platform::Point centre{kX + kW / 2, kY + kH / 2};
        // Clicks again now and then in case the server had not mapped the window yet.
        if (frames % 100 == 20 && target.downs == 0)
            clickSent = InjectClick(w->ClientToScreen(centre), centre) || clickSent;
        if (target.ups > 0 && !closeSent)
            closeSent = InjectAltF4();
        // A few seconds of frames at most: the X server answers in milliseconds.
        if (frames > 600) {
            std::fprintf(stderr, "xvfbclick: gave up waiting (click sent %d, close sent %d)\n", clickSent, closeSent);
            Shutdown();
        }
    }

    TargetWidget target;
    std::vector<uint32_t> frame;
    int frames = 0;
    bool clickSent = false;
    bool closeSent = false;
};

} // namespace

int main()
{
    platform::SetBackend(platform::Backend::Sdl);
    if (!dynamic_cast<platform::SdlWindowBackend*>(&platform::WindowSystem::Current().GetBackend())) {
        std::fprintf(stderr, "xvfbclick: SDL video could not start\n");
        return 1;
    }
    int rc = 1;
    {
        ClickApp app;
        app.widgetManager->Resize(Fw::Rect(0, 0, 1024, 768), Fw::Rect(0, 0, 1024, 768));
        app.target.Resize(float(kX), float(kY), kW, kH);
        app.widgetManager->AddChild(&app.target);
        app.CreateMainWindow();
        auto* w = static_cast<platform::Window*>(app.hwnd);
        if (!w || w->ClientRect() != platform::WinRect{0, 0, 1024, 768}) {
            std::fprintf(stderr, "xvfbclick: the 1024x768 window did not open\n");
            return 1;
        }
        app.Start();
        const bool clickOk = app.target.downs >= 1 && app.target.ups == app.target.downs && app.target.downClicks == 1 &&
                             app.target.downAt == platform::Point{kW / 2, kH / 2};
        if (!clickOk)
            std::fprintf(stderr, "xvfbclick: widget saw %d presses (at %d,%d) and %d releases\n", app.target.downs,
                         app.target.downAt.x, app.target.downAt.y, app.target.ups);
        else if (!app.closedByWindow)
            std::fprintf(stderr, "xvfbclick: the run did not end through the window\n");
        else
            rc = 0;
        app.widgetManager->RemoveChild(&app.target);
    }
    if (rc == 0)
        std::printf("xvfbclick: the widget received the click; Alt+F4 closed the window\n");
    return rc;
}
