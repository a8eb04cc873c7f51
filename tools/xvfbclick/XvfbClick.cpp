// Opens the 1024 x 768 game window through the SDL back end, shows a frame with one
// target area, clicks the middle of that area through the X server (XTest) and waits
// until the click arrives as WM_LBUTTONDOWN and WM_LBUTTONUP at the right client
// position. Exit code 0 on success, 1 on failure.
#include <cstdio>

#include <vector>

#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowSystem.h"

#ifdef GV_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#else
#include <SDL.h>
#endif

using namespace platform;

namespace {

constexpr WinRect kTarget{400, 300, 624, 468};

struct State {
    bool painted = false;
    bool down = false;
    bool up = false;
    bool closed = false;
    Point downAt, upAt;
};

bool InjectClick(platform::Window& w, Point client)
{
    const Point screen = w.ClientToScreen(client);
#ifdef GV_HAVE_XTEST
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int ev, er, major, minor;
    if (!XTestQueryExtension(d, &ev, &er, &major, &minor)) {
        XCloseDisplay(d);
        return false;
    }
    XTestFakeMotionEvent(d, -1, screen.x, screen.y, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    XCloseDisplay(d);
    return true;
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

} // namespace

int main()
{
    SetBackend(Backend::Sdl);
    WindowSystem& ws = WindowSystem::Current();
    if (!dynamic_cast<SdlWindowBackend*>(&ws.GetBackend())) {
        std::fprintf(stderr, "xvfbclick: SDL video could not start\n");
        return 1;
    }
    State st;
    ws.RegisterClass("MainWindow", CS_DBLCLKS, [&](platform::Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
        switch (m) {
        case WM_PAINT: st.painted = true; break;
        case WM_LBUTTONDOWN:
            st.down = true;
            st.downAt = {SignedLo(uintptr_t(lp)), SignedHi(uintptr_t(lp))};
            break;
        case WM_LBUTTONUP:
            st.up = true;
            st.upAt = {SignedLo(uintptr_t(lp)), SignedHi(uintptr_t(lp))};
            break;
        case WM_DESTROY: st.closed = true; break;
        default: break;
        }
        return ws.DefWindowProc(w, m, wp, lp);
    });
    const uint32_t style = 0x82CA0000; // popup, clip children, caption, system menu, minimise box
    const WinRect outer = platform::Window::AdjustRect({0, 0, 1024, 768}, style, 0);
    platform::Window* w = ws.CreateWindow("MainWindow", "xvfbclick", style, 0, 64, 64, outer.Width(), outer.Height());
    if (!w) {
        std::fprintf(stderr, "xvfbclick: the window could not be created\n");
        return 1;
    }
    w->Show(SW_SHOWNORMAL);
    if (w->ClientRect() != WinRect{0, 0, 1024, 768}) {
        std::fprintf(stderr, "xvfbclick: client area is %dx%d\n", w->ClientRect().Width(), w->ClientRect().Height());
        return 1;
    }

    std::vector<uint32_t> frame(1024 * 768, 0x00303030);
    for (int y = kTarget.top; y < kTarget.bottom; ++y)
        for (int x = kTarget.left; x < kTarget.right; ++x)
            frame[size_t(y) * 1024 + size_t(x)] = 0x00C02020;

    const Point centre{(kTarget.left + kTarget.right) / 2, (kTarget.top + kTarget.bottom) / 2};
    bool clicked = false;
    // At most about five seconds of real time: the X server answers in milliseconds.
    for (int step = 0; step < 500 && !st.up; ++step) {
        Msg m;
        while (ws.PeekMessage(m)) {
            ws.TranslateMessage(m);
            ws.DispatchMessage(m);
        }
        if (!w->Present({frame.data(), 1024, 768, 1024 * 4, FrameView::Format::Xrgb8888})) {
            std::fprintf(stderr, "xvfbclick: presenting failed\n");
            return 1;
        }
        if (st.painted && !clicked && step >= 5)
            clicked = InjectClick(*w, centre);
        Sleep(10);
    }
    if (!clicked) {
        std::fprintf(stderr, "xvfbclick: could not inject the click\n");
        return 1;
    }
    if (!st.down || !st.up || !kTarget.Contains(st.downAt) || st.downAt != centre || st.upAt != centre) {
        std::fprintf(stderr, "xvfbclick: click not received (down %d at %d,%d; up %d at %d,%d)\n", st.down,
                     st.downAt.x, st.downAt.y, st.up, st.upAt.x, st.upAt.y);
        return 1;
    }
    ws.OnUserClose(w); // as the close button does: WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY
    if (!st.closed || ws.IsWindow(w)) {
        std::fprintf(stderr, "xvfbclick: the window did not close\n");
        return 1;
    }
    std::printf("xvfbclick: click at %d,%d received; window closed\n", centre.x, centre.y);
    return 0;
}
