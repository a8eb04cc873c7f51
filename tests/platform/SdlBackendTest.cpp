// The SDL back end on SDL's dummy video driver: SDL events pushed into SDL's queue come
// out of the window system as the window messages the program expects.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/window/Letterbox.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowSystem.h"

using namespace platform;

namespace {

// One message as the window procedure received it. The recording takes in everything that reaches
// the procedure, so tests filter it by message number before comparing.
struct Seen {
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// Each test gets its own window system over a real SDL back end and one visible window. Tests push
// SDL events, call Pump() and compare what the window procedure recorded in seen. Nothing reaches
// seen from the SDL queue until the message loop runs, so a missing Pump() looks like a missing
// message.
class SdlBackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL reads the driver variable when its video part starts, so it has to be set before
        // Create(). Create() reports failure by a null result and the reason in error; the test is
        // then skipped, not failed.
        std::string error;
        auto backend = SdlWindowBackend::Create(error);
        if (!backend)
            GTEST_SKIP() << "SDL video is not available: " << error;
        // The raw pointer has to be taken before the move on the next line, which leaves backend
        // empty.
        sdl = backend.get();
        ws = std::make_unique<WindowSystem>(std::move(backend));
        previous = WindowSystem::Install(ws.get());
        // The procedure plays a program that handles system keys itself: WM_SYSKEYDOWN stops here,
        // so Alt and F10 start no window menu. Alt+F4 is let through, because closing the window
        // is left to the default processing. CS_DBLCLKS is needed for any WM_xBUTTONDBLCLK to
        // arrive.
        ws->RegisterClass("Test", CS_DBLCLKS, [this](Window* w, uint32_t m, WParam wp, LParam lp) -> LResult {
            seen.push_back({m, wp, lp});
            if (m == WM_SYSKEYDOWN && int(wp) != VK_F4)
                return 0;
            return ws->DefWindowProc(w, m, wp, lp);
        });
        // An outer size of 646 x 508 leaves a 640 x 480 client area with this style: the frame
        // takes 3 pixels at the left, right and bottom and 25 at the top.
        window = ws->CreateWindow("Test", "SDL test", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 40, 40, 646, 508);
        ASSERT_NE(window, nullptr);
        window->Show(SW_SHOWNORMAL);
        // Showing the window causes messages of its own. They are pumped and thrown away here so
        // that a test sees only what it caused itself.
        Pump();
        seen.clear();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() even after a skip in SetUp(), and ws is still null then. The
        // previous window system goes back in before ws is destroyed, so the installed pointer
        // never refers to a dead object.
        if (ws) {
            WindowSystem::Install(previous);
            ws.reset();
        }
    }
    // Pushed events must name a window by SDL's id. The ids start at 1 and may have moved on
    // through earlier tests, so the lowest live one is searched for instead of assuming 1. With no
    // window below 64 the result is 0, which is no valid id.
    uint32_t WindowId() const
    {
        // The one SDL window of the test.
        for (uint32_t id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id))
                return id;
        return 0;
    }
    // Runs until PeekMessage() finds nothing more. Translation comes before dispatch, as in any
    // Win32 loop, so the character message made from a key press lands between that press and its
    // release.
    void Pump()
    {
        Msg m;
        while (ws->PeekMessage(m)) {
            ws->TranslateMessage(m);
            ws->DispatchMessage(m);
        }
    }
    // Pushes one key event; SDL copies it, so the local variable may go out of scope. The modifier
    // field stays 0 and pushing does not change SDL's own keyboard state, so a test that wants Alt
    // held must push the Alt press first.
    void Key(SDL_Keycode sym, SDL_Scancode scancode, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    void Button(uint8_t button, bool down, int x, int y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        // The click count is 1 even for the second press of a pair, so a double click seen by a
        // test was worked out from time and position, not taken from SDL.
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // For SDL_WINDOWEVENT_MOVED d1 and d2 are the new x and y; the other events used here leave
    // them at 0.
    void WindowEvent(uint8_t event, int d1 = 0, int d2 = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = WindowId();
        e.window.event = event;
        e.window.data1 = d1;
        e.window.data2 = d2;
        SDL_PushEvent(&e);
    }
    // Returns the wanted messages in order of arrival, each with its wParam cut to int so that it
    // compares directly with key codes and flags. lParam is left out; tests that need positions go
    // through seen themselves.
    std::vector<std::pair<uint32_t, int>> Of(std::initializer_list<uint32_t> wanted) const
    {
        std::vector<std::pair<uint32_t, int>> out;
        for (auto& s : seen)
            for (uint32_t w : wanted)
                if (s.message == w)
                    out.push_back({s.message, int(s.wParam)});
        return out;
    }

    SdlWindowBackend* sdl = nullptr;
    std::unique_ptr<WindowSystem> ws;
    WindowSystem* previous = nullptr;
    Window* window = nullptr;
    std::vector<Seen> seen;
};

using P = std::pair<uint32_t, int>;

} // namespace

// Four things decide the routing here. Alt itself and a key pressed under it are system keys; F10
// is one without Alt; a letter after Alt is released is an ordinary key again. Alt+Enter also
// yields WM_SYSCHAR 13, placed before the release of Enter.
TEST_F(SdlBackendFixture, KeysBecomeKeyMessagesWithSystemKeyRouting)
{
    Key(SDLK_LALT, SDL_SCANCODE_LALT, true);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, true);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    Key(SDLK_LALT, SDL_SCANCODE_LALT, false);
    Key(SDLK_F10, SDL_SCANCODE_F10, true);
    Key(SDLK_F10, SDL_SCANCODE_F10, false);
    Key(SDLK_a, SDL_SCANCODE_A, true);
    Key(SDLK_a, SDL_SCANCODE_A, false);
    Pump();
    EXPECT_EQ(Of({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR}),
              (std::vector<P>{{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13},
                              {WM_SYSKEYUP, VK_RETURN}, {WM_SYSKEYUP, VK_MENU}, {WM_SYSKEYDOWN, VK_F10},
                              {WM_SYSKEYUP, VK_F10}, {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}}));
    // The releases of Alt and F10 do reach the default processing, but without the swallowed
    // presses they must not open the window menu.
    EXPECT_EQ(ws->KeyMenuCount(), 0);
}

TEST_F(SdlBackendFixture, TextInputBecomesCharactersExceptUnderAlt)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId();
    // SDL text is UTF-8: the two bytes C3 A9 are one character, which arrives as the single code
    // page 1252 byte 0xE9, followed by 'z'.
    SDL_strlcpy(e.text.text, "\xC3\xA9z", sizeof(e.text.text));
    SDL_PushEvent(&e);
    Pump();
    Key(SDLK_LALT, SDL_SCANCODE_LALT, true);
    Pump();
    SDL_PushEvent(&e); // what X11 may send for Alt+key: no WM_CHAR on top of WM_SYSCHAR
    Pump();
    EXPECT_EQ(Of({WM_CHAR}), (std::vector<P>{{WM_CHAR, 0xE9}, {WM_CHAR, 'z'}}));
}

TEST_F(SdlBackendFixture, MouseButtonsDoubleClicksAndWheel)
{
    // Double clicks depend on time. The fake clock stands still at 5000, so both presses of a pair
    // fall at the same moment however slowly the test runs.
    FakeClock clock(5000);
    ScopedClock guard(clock);
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Button(SDL_BUTTON_LEFT, false, 10, 20);
    Button(SDL_BUTTON_LEFT, true, 10, 20);
    Button(SDL_BUTTON_LEFT, false, 10, 20);
    Button(SDL_BUTTON_RIGHT, true, 10, 20);
    Button(SDL_BUTTON_RIGHT, false, 10, 20);
    // One pixel off in each direction still counts as the same place, so this press becomes
    // WM_RBUTTONDBLCLK.
    Button(SDL_BUTTON_RIGHT, true, 11, 21);
    Button(SDL_BUTTON_RIGHT, false, 11, 21);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId();
    e.wheel.y = -2;
    SDL_PushEvent(&e);
    Pump();
    EXPECT_EQ(Of({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}),
              (std::vector<P>{{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON},
                              {WM_LBUTTONUP, 0}, {WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0},
                              {WM_RBUTTONDBLCLK, MK_RBUTTON}, {WM_RBUTTONUP, 0}}));
    // Positions and the wheel distance are packed in 16-bit halves and must be read as signed. One
    // wheel notch is 120 and towards the user is negative, so y = -2 gives -240 in the high word
    // of wParam.
    for (auto& s : seen) {
        if (s.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(SignedLo(uintptr_t(s.lParam)), 10);
            EXPECT_EQ(SignedHi(uintptr_t(s.lParam)), 20);
        }
        if (s.message == WM_MOUSEWHEEL) {
            EXPECT_EQ(SignedHi(s.wParam), -240);
        }
    }
    EXPECT_EQ(Of({WM_MOUSEWHEEL}).size(), 1u);
}

TEST_F(SdlBackendFixture, WindowEventsBecomeWindowMessages)
{
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    WindowEvent(SDL_WINDOWEVENT_MOVED, 300, 200);
    WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    // The third WM_ACTIVATEAPP comes from the minimise: the window loses activation before it
    // reports WM_SIZE with 1, which is SIZE_MINIMIZED.
    EXPECT_EQ(Of({WM_ACTIVATEAPP, WM_SIZE}),
              (std::vector<P>{{WM_ACTIVATEAPP, 0}, {WM_ACTIVATEAPP, 1}, {WM_ACTIVATEAPP, 0}, {WM_SIZE, 1}}));
    // SDL gives the position of the client area, not of the frame, so the moved event's 300, 200
    // is the client origin as it stands.
    EXPECT_EQ(window->ClientOrigin(), (Point{300, 200}));
    EXPECT_TRUE(window->IsMinimized());
    seen.clear();
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    // The close button takes the same path as the window menu: WM_SYSCOMMAND first, then WM_CLOSE
    // from the default processing, which destroys the window. A program can step in at either
    // message.
    EXPECT_EQ(Of({WM_SYSCOMMAND, WM_CLOSE}), (std::vector<P>{{WM_SYSCOMMAND, int(SC_CLOSE)}, {WM_CLOSE, 0}}));
    EXPECT_FALSE(ws->IsWindow(window));
}

TEST_F(SdlBackendFixture, FramesClipboardAndFullScreen)
{
    // Neither frame has the size of the client area, and both formats must be accepted. The fourth
    // value is the row length in bytes: 64 * 4 for 32-bit pixels, and 64 for 32 pixels of two
    // bytes.
    std::vector<uint32_t> pixels(64 * 48, 0x00FF8800);
    EXPECT_TRUE(window->Present({pixels.data(), 64, 48, 64 * 4, FrameView::Format::Xrgb8888}));
    std::vector<uint16_t> pixels16(32 * 8, 0xF800);
    EXPECT_TRUE(window->Present({pixels16.data(), 32, 8, 64, FrameView::Format::Rgb565}));

    ASSERT_TRUE(ws->OpenClipboard(window));
    ws->EmptyClipboard();
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the 'e' would become part of \xDF.
    ws->SetClipboardData(CF_TEXT, std::string("Gr\xFC\xDF" "e"));
    ws->CloseClipboard();
    ASSERT_TRUE(ws->OpenClipboard(window));
    EXPECT_EQ(ws->GetClipboardData(CF_TEXT), std::string("Gr\xFC\xDF" "e"));
    ws->CloseClipboard();

    const WinRect desktop = ws->Desktop();
    // A full-screen window takes the desktop's width, not the 1024 asked for.
    Window* full = ws->CreateWindow("Test", "", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, 0, 0, 1024, 768);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->ClientRect().Width(), desktop.Width());
    // No result is compared for these three calls: a built-in cursor, a system cursor and no
    // cursor at all must simply go through.
    ws->SetCursor(Cursor::PointingHand());
    ws->SetCursor(Cursor::System(IDC_ARROW));
    ws->SetCursor(nullptr);
}

// SDL with no message system (its dummy driver, no X or Wayland display to fall back on): a
// box is said to be unshown, for a caller with a way of its own to say its text, and the plain
// call answers with the default button as before.
TEST_F(SdlBackendFixture, AMessageBoxNothingCanShowIsSaidUnshown)
{
    // Holds copies, because the pointer from getenv() may no longer be good once the variable is
    // unset. Only variables that were set are kept, so the others stay unset afterwards. The
    // checks below are EXPECTs, which do not leave the function, so the restoring loop is reached
    // even when one fails.
    std::vector<std::pair<const char*, std::string>> kept;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name)) {
            kept.emplace_back(name, value);
            ::unsetenv(name);
        }
    for (Window* owner : {window, static_cast<Window*>(nullptr)}) {
        EXPECT_EQ(ws->TryMessageBox(owner, "Text", "Caption", MB_OK | MB_ICONWARNING), std::nullopt);
        EXPECT_EQ(ws->MessageBox(owner, "Question?", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
        EXPECT_EQ(ws->MessageBoxWide(owner, u"Question?", u"Caption", MB_OKCANCEL), IDOK);
    }
    for (const auto& [name, value] : kept)
        ::setenv(name, value.c_str(), 1);
}

// The player resizes the window: the frame keeps its shape inside it, pointer positions come
// back in the program's client coordinates, a press on a bar is no press, and the program's
// own window updates leave the player's size alone.
TEST_F(SdlBackendFixture, ResizedWindowShowsTheFrameLetterboxedAndMapsThePointerBack)
{
    FakeClock clock(5000);
    ScopedClock guard(clock);
    const WinRect client = window->ClientRect();
    // With the fixture's window this is 640 x 480, so the resized window is 1280 x 720, the
    // picture 960 x 720 and each side bar 160 wide.
    const int cw = client.Width(), ch = client.Height();
    SDL_Window* sw = SDL_GetWindowFromID(WindowId());
    ASSERT_NE(sw, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sw) & SDL_WINDOW_RESIZABLE);

    // Twice as wide, one and a half times as high: the picture is 1.5 times as large, centred.
    SDL_SetWindowSize(sw, cw * 2, ch * 3 / 2);
    std::vector<uint32_t> pixels(size_t(cw) * size_t(ch), 0x00FFFFFF);
    ASSERT_TRUE(window->Present({pixels.data(), cw, ch, cw * 4, FrameView::Format::Xrgb8888}));
    // Without a GPU renderer the frame is scaled into the window's own surface: black bars
    // beside the picture, the picture white up to its edges.
    ASSERT_EQ(SDL_GetRenderer(sw), nullptr);
    SDL_Surface* shown = SDL_GetWindowSurface(sw);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->w, cw * 2);
    const int bar = (cw * 2 - cw * 3 / 2) / 2;
    // Pitch is in bytes and the pixels are read as 32-bit values, hence the division by 4. The
    // mask drops the top byte, which carries no colour.
    auto at = [&](int x, int y) {
        return static_cast<const uint32_t*>(shown->pixels)[size_t(y) * size_t(shown->pitch / 4) + size_t(x)] &
               0xFFFFFF;
    };
    // With 640 x 480 these four probes sit at x = 159, 160, 1119 and 1120: the last column of the
    // left bar, the picture's first and last columns, and the first column of the right bar.
    EXPECT_EQ(at(bar - 1, 20), 0u);
    EXPECT_EQ(at(bar, 20), 0xFFFFFFu);
    EXPECT_EQ(at(bar + cw * 3 / 2 - 1, ch * 3 / 2 - 1), 0xFFFFFFu);
    EXPECT_EQ(at(bar + cw * 3 / 2, 0), 0u);
    Pump();
    seen.clear();

    Button(SDL_BUTTON_LEFT, true, bar / 2, 10); // on the left bar
    Button(SDL_BUTTON_LEFT, false, bar / 2, 10);
    Button(SDL_BUTTON_LEFT, true, bar + cw * 3 / 4, ch * 3 / 4); // the picture's centre
    Button(SDL_BUTTON_LEFT, false, cw * 2 - 1, ch * 3 / 2 - 1);   // released on the right bar
    Pump();
    std::vector<std::pair<uint32_t, Point>> got;
    for (auto& s : seen)
        if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONUP)
            got.push_back({s.message, {SignedLo(uintptr_t(s.lParam)), SignedHi(uintptr_t(s.lParam))}});
    // The press on the bar is dropped, but releases are always passed on, clamped to the picture,
    // so the program cannot be left with a button it believes is held. x = 80 lies left of the
    // picture and gives 0; y = 10 at a scale of 1.5 gives 7. The last release, at 1279, 719, gives
    // 639, 479.
    EXPECT_EQ(got, (std::vector<std::pair<uint32_t, Point>>{{WM_LBUTTONUP, {0, 7}},
                                                            {WM_LBUTTONDOWN, {cw / 2, ch / 2}},
                                                            {WM_LBUTTONUP, {cw - 1, ch - 1}}}));

    // A maximise by the player only scales the picture; the program's size stays its own.
    WindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    Pump();
    EXPECT_FALSE(window->IsMaximized());
    // Setting the same styles again stands for a window update by the program. It must not put the
    // SDL window back to the program's own client size.
    window->SetStyle(window->Style(), window->ExStyle());
    int w = 0, h = 0;
    SDL_GetWindowSize(sw, &w, &h);
    EXPECT_EQ(w, cw * 2);
    EXPECT_EQ(h, ch * 3 / 2);
    EXPECT_EQ(window->ClientRect(), client);
}

TEST(Letterbox, FrameKeepsItsShapeInsideTheArea)
{
    struct Case {
        int fw, fh, aw, ah;
        WinRect shown;
    };
    // The smaller of the two scales wins and the rest is split evenly. For 1024 x 768 in 1600 x
    // 900 the height decides: 900 / 768 = 1.171875, the picture is 1200 wide and (1600 - 1200) / 2
    // = 200 is left on each side. In 1 x 1 the height of 0.75 must still come out as one pixel. A
    // frame or area with a zero side gives an empty rectangle.
    for (const Case& c : {
             Case{1024, 768, 1024, 768, {0, 0, 1024, 768}},   // same size
             Case{1024, 768, 1600, 900, {200, 0, 1400, 900}}, // wider: bars at the sides
             Case{1024, 768, 1024, 1000, {0, 116, 1024, 884}}, // taller: bars above and below
             Case{1280, 768, 1920, 1080, {60, 0, 1860, 1080}},
             Case{1024, 768, 2048, 1536, {0, 0, 2048, 1536}}, // same shape, larger
             Case{1024, 768, 1023, 767, {0, 0, 1023, 767}},   // almost the shape: no bar
             Case{640, 480, 1, 1, {0, 0, 1, 1}},
             Case{0, 480, 100, 100, {}},
             Case{640, 480, 0, 100, {}},
         }) {
        EXPECT_EQ(LetterboxRect(c.fw, c.fh, c.aw, c.ah), c.shown) << c.fw << "x" << c.fh << " in " << c.aw << "x" << c.ah;
    }
}

TEST(Letterbox, AreaPointsMapBackToLogicalPixels)
{
    // The right and bottom edges are exclusive: 1399 is the picture's last column and 1400 is
    // already on the bar.
    const WinRect shown{200, 0, 1400, 900}; // 1024 x 768 shown at 1.171875
    struct Case {
        Point in, out;
        bool inside;
    };
    // Points off the picture are clamped on each axis separately: 199, 450 becomes 0, 384, where
    // only x was out of range.
    for (const Case& c : {
             Case{{200, 0}, {0, 0}, true},
             Case{{800, 450}, {512, 384}, true},
             Case{{1399, 899}, {1023, 767}, true},
             Case{{1400, 899}, {1023, 767}, false}, // just right of the picture
             Case{{199, 450}, {0, 384}, false},     // just left of it
             Case{{-30, -5}, {0, 0}, false},        // outside the window (captured pointer)
             Case{{5000, 5000}, {1023, 767}, false},
         }) {
        // Starts as the wrong answer, so a call that never writes the flag fails the check.
        bool inside = !c.inside;
        EXPECT_EQ(AreaToLogical(c.in, shown, 1024, 768, &inside), c.out) << c.in.x << "," << c.in.y;
        EXPECT_EQ(inside, c.inside) << c.in.x << "," << c.in.y;
    }
    // Every logical pixel's shown centre maps back to that pixel.
    for (int x = 0; x < 1024; x += 7) {
        // For x = 7 the centre 7.5 is shown at 200 + int(8.79) = 208. Going back, 8 * 1024 / 1200
        // is 6.83, so plain truncation would give 6; the mapping has to allow for the pixel's
        // centre to return 7.
        const int shownX = 200 + int((x + 0.5) * 1200 / 1024);
        EXPECT_EQ(AreaToLogical({shownX, 0}, shown, 1024, 768).x, x) << x;
    }
}

TEST(SdlKeys, VirtualKeysFromSdlKeys)
{
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scancode;
        int vk;
    };
    // A Latin letter goes by the key's symbol, and a symbol with no virtual key of its own falls
    // back on the key's position. Left and right modifiers share one code, as do the two Enter
    // keys. An unknown key gives 0.
    const Case cases[] = {
        {SDLK_a, SDL_SCANCODE_A, 'A'},          {SDLK_z, SDL_SCANCODE_Z, 'Z'},
        {SDLK_q, SDL_SCANCODE_A, 'Q'},          // a French layout: the key gives its letter
        {0x43F, SDL_SCANCODE_G, 'G'},           // a Cyrillic letter: by position
        {SDLK_0, SDL_SCANCODE_0, '0'},          {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
        {SDLK_F12, SDL_SCANCODE_F12, VK_F12},   {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDLK_RALT, SDL_SCANCODE_RALT, VK_MENU}, {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_CONTROL},
        {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDLK_KP_5, SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
        {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR}, {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, VK_ESCAPE},
        {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
        {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SdlWindowBackend::VirtualKey(c.sym, c.scancode), c.vk) << c.sym;
}
