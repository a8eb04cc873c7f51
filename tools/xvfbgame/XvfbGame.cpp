// Plays the real game on the placeholder data through the SDL back end on an X server, by a
// player's means only: the window is moved and resized to 1600 x 900 through the X server, a
// name is typed and the main menu, the story chooser and the difficulty are clicked with XTest
// events at the points where the scaled picture shows them, until the first scene runs. The
// window read back from the X server must show the game's frame scaled with its shape kept:
// black bars at the sides, the picture unstretched between them.
//
// With --full-screen it stays in full screen, where a first start begins, and checks the main
// menu on the whole screen instead: the frame scaled with its shape kept, bars at the sides or
// above and below, whatever the screen's shape (the test runs it on 5:4 and 16:9 screens),
// and a click on the picture taking the player's name.
//
// The game runs on a fake clock, so the logos and intros pass in a moment of real time; every
// wait for the X server is bounded and polls the program's own state.
// Usage: gv_xvfbgame <data folder> [--full-screen]. Exit code 0 when everything holds, 1
// otherwise.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppBase.h"
#include "app/Screenshot.h"
#include "files/FileIndex.h"
#include "game/GameApp.h"
#include "game/GameStart.h"
#include "game/GameStates.h"
#include "localisation/LocTools.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "harness/MouseMoves.h"
#include "tools/xvfbframe/XReadBack.h"
#include "tools/xvfbgame/XPlayer.h"

#include <SDL.h>

void InstallGameScenes(); // scenes/Scenes.h

namespace {

constexpr int kWindowW = 1600, kWindowH = 900;
// Where the player puts the window. Not the screen's corner: SDL reports no move to (0, 0)
// for a window the X server never told it the position of.
constexpr int kWindowX = 40, kWindowY = 30;

bool Fail(const std::string& why)
{
    std::fprintf(stderr, "xvfbgame: %s\n", why.c_str());
    return false;
}

std::string PointText(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

class GameRun : public GameApp {
public:
    void OnMouseMessage(const Fw::QueuedMessage& message) override
    {
        GameApp::OnMouseMessage(message);
        downs += message.message == platform::WM_LBUTTONDOWN;
        ups += message.message == platform::WM_LBUTTONUP;
    }
    // The window messages and the queued input, with no time passing.
    void Input()
    {
        PumpWindowMessages();
        while (ProcessDeferredMessage()) {
        }
    }
    // One update step on the fake clock, as the play-through harness runs the game.
    void Step(platform::FakeClock& clock, bool draw)
    {
        Input();
        clock.Advance(uint32_t(frameTimeMs));
        Update();
        UpdateFrac(1.0f);
        if (draw)
            DrawFrame();
    }
    int downs = 0, ups = 0;
};

class Player {
public:
    Player(GameRun& app, platform::FakeClock& clock) : m_app(app), m_clock(clock) {}

    // Game steps until done, for at most `seconds` of game time.
    bool RunUntil(const std::function<bool()>& done, double seconds)
    {
        const int limit = int(seconds * 1000.0 / std::max(1, m_app.frameTimeMs));
        for (int i = 0; i < limit && !m_app.shuttingDown; ++i) {
            if (done())
                return true;
            m_app.Step(m_clock, ++m_steps % 4 == 0);
        }
        return done();
    }
    bool Wait(double seconds)
    {
        RunUntil([] { return false; }, seconds);
        return !m_app.shuttingDown;
    }

    // Real time, at most ten seconds, without game time passing: until the X server's events
    // have reached the game.
    bool AwaitInput(const std::function<bool()>& done)
    {
        for (int i = 0; i < 2000; ++i) {
            m_app.Input();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The player's move and resize of the window, through the X server.
    bool ResizeWindow()
    {
        const unsigned long xid = xvfbframe::SdlWindowXid();
        if (!xid)
            return Fail("the game's window is not an X11 window");
        if (!xplayer::MoveResizeWindow(xid, kWindowX, kWindowY, kWindowW, kWindowH))
            return Fail("the X server did not move and resize the window");
        SDL_Window* sw = SdlWindow();
        if (!sw)
            return Fail("the game's SDL window is not found");
        int w = 0, h = 0;
        return AwaitInput([&] {
            SDL_GetWindowSize(sw, &w, &h);
            return w == kWindowW && h == kWindowH && Window()->ClientOrigin() == platform::Point{kWindowX, kWindowY};
        }) || Fail("the window did not become 1600 x 900 at " + PointText(kWindowX, kWindowY) + ": it is " +
                    std::to_string(w) + " x " + std::to_string(h) + " at " +
                    PointText(Window()->ClientOrigin().x, Window()->ClientOrigin().y));
    }

    // Where the scaled picture shows a client pixel, worked out here rather than by the back end.
    void Shown(platform::Point client, int& x, int& y) const
    {
        int ww = 0, wh = 0;
        if (SDL_Window* sw = SdlWindow())
            SDL_GetWindowSize(sw, &ww, &wh);
        const double cw = Window()->ClientRect().Width(), ch = Window()->ClientRect().Height();
        const double scale = std::min(ww / cw, wh / ch);
        x = int((ww - cw * scale) / 2 + (client.x + 0.5) * scale);
        y = int((wh - ch * scale) / 2 + (client.y + 0.5) * scale);
    }

    bool Click(const std::string& widget)
    {
        int wx = 0, wy = 0;
        if (!gvtest::WidgetCentre(m_app, widget, wx, wy))
            return Fail("no widget " + widget + " on screen");
        const platform::Point client = gvtest::ClientPointOf(m_app, wx, wy);
        int x = 0, y = 0, ox = 0, oy = 0;
        Shown(client, x, y);
        const unsigned long xid = xvfbframe::SdlWindowXid();
        if (!xid || !xplayer::WindowOrigin(xid, ox, oy) || !xplayer::MovePointer(ox + x, oy + y))
            return Fail("the X server did not move the pointer");
        auto& ws = platform::WindowSystem::Current();
        const platform::Point want = Window()->ClientToScreen(client);
        if (!AwaitInput([&] { return ws.CursorPosition() == want; }))
            return Fail("the pointer at " + PointText(x, y) + " of the window is at " +
                        PointText(ws.CursorPosition().x, ws.CursorPosition().y) + " on the game's screen, not at " +
                        PointText(want.x, want.y) + " (the centre of " + widget + ")");
        const int downs = m_app.downs, ups = m_app.ups;
        if (!xplayer::Button(true) || !AwaitInput([&] { return m_app.downs > downs; }))
            return Fail("the press on " + widget + " did not arrive");
        if (!xplayer::Button(false) || !AwaitInput([&] { return m_app.ups > ups; }))
            return Fail("the release on " + widget + " did not arrive");
        std::printf("xvfbgame: clicked %s at %s of the window\n", widget.c_str(), PointText(x, y).c_str());
        return true;
    }

    // On screen and shown, with every container above it.
    bool Visible(const std::string& widget) const
    {
        hxManager* m = hxManager::Get();
        hxWidget* w = m ? m->FindWidget(widget) : nullptr;
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        for (Fw::WidgetContainer* c = fw; c && c != m_app.widgetManager; c = c->parent)
            if (auto* asWidget = dynamic_cast<Fw::Widget*>(c); asWidget && !asWidget->visible)
                return false;
        return fw != nullptr;
    }

    // A key going down or up (X name, the game's key code), once the game has it.
    bool Key(const std::string& sym, int vk, bool down)
    {
        auto& ws = platform::WindowSystem::Current();
        return (xplayer::Key(sym, down) && AwaitInput([&] { return ws.KeyDown(vk) == down; })) ||
               Fail("the key " + sym + " did not arrive");
    }

    bool Type(const std::string& text)
    {
        for (char c : text) {
            const int vk = std::toupper(static_cast<unsigned char>(c));
            if (!Key(std::string(1, c), vk, true) || !Key(std::string(1, c), vk, false))
                return false;
        }
        return true;
    }

    // Alt+Enter: the game leaves full screen for its window.
    bool LeaveFullScreen()
    {
        if (m_app.isWindowed)
            return true;
        const bool keys = Key("Alt_L", platform::VK_MENU, true) && Key("Return", platform::VK_RETURN, true) &&
                          Key("Return", platform::VK_RETURN, false) && Key("Alt_L", platform::VK_MENU, false);
        return (keys && RunUntil([this] { return m_app.isWindowed; }, 2.0)) ||
               Fail("Alt+Enter did not take the game out of full screen");
    }

    // The window read back from the X server against the game's own frame; a few presents at
    // most, as the server shows a frame a moment after SDL hands it over.
    bool CheckPicture(const char* when)
    {
        int ww = kWindowW, wh = kWindowH;
        if (!m_app.isWindowed)
            if (SDL_Window* sw = SdlWindow())
                SDL_GetWindowSize(sw, &ww, &wh);
        Result r;
        for (int round = 0; round < 50; ++round) {
            m_app.Step(m_clock, false);
            m_app.forceRedraw = true;
            m_app.DrawFrame();
            m_app.Input();
            r = Compare(ww, wh);
            if (r.ok)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("xvfbgame: %s (%d x %d): %d of %d picture samples as the frame scaled with its shape kept "
                    "(%d as stretched over the window), %d of %d bar samples black\n",
                    when, ww, wh, r.pictureMatches, r.pictureSamples, r.stretchedMatches, r.barBlack, r.barSamples);
        return r.ok || Fail(std::string(when) + ": " + r.why);
    }

private:
    struct Result {
        bool ok = false;
        std::string why = "nothing read";
        int pictureSamples = 0, pictureMatches = 0, stretchedMatches = 0, barSamples = 0, barBlack = 0;
    };

    static bool Near(uint32_t a, uint32_t b)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    }

    // The window of ww x wh against the frame: bars beside or above and below the picture.
    Result Compare(int ww, int wh)
    {
        Result r;
        std::vector<uint32_t> frame, shown;
        int fw = 0, fh = 0;
        if (!Fw::ReadFramePixels(m_app, frame, fw, fh))
            return r.why = "the game has no frame", r;
        if (!xvfbframe::ReadSdlWindow(ww, wh, shown))
            return r.why = "the window cannot be read from the X server", r;
        const auto at = [&](int x, int y) { return frame[size_t(y) * size_t(fw) + size_t(x)]; };
        // Some pixel around (x, y) of the frame: the scaler may round a sample to a neighbour.
        const auto near = [&](int x, int y, uint32_t c) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (x + dx >= 0 && x + dx < fw && y + dy >= 0 && y + dy < fh && Near(at(x + dx, y + dy), c))
                        return true;
            return false;
        };
        // Or a blend of the pixels around it: a filtering scaler mixes neighbours at edges, so
        // each channel lies within their range.
        const auto between = [&](int x, int y, uint32_t c) {
            for (int shift : {0, 8, 16}) {
                int lo = 255, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < fw && y + dy >= 0 && y + dy < fh) {
                            const int v = int((at(x + dx, y + dy) >> shift) & 0xFF);
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                const int v = int((c >> shift) & 0xFF);
                if (v < lo - 8 || v > hi + 8)
                    return false;
            }
            return true;
        };
        const double scale = std::min(double(ww) / fw, double(wh) / fh);
        const int left = int(std::lround((ww - fw * scale) / 2)), right = ww - left;
        const int top = int(std::lround((wh - fh * scale) / 2)), bottom = wh - top;
        std::vector<uint32_t> colours;
        for (int y = 3; y < wh; y += 9)
            for (int x = 2; x < ww; x += 7) {
                const uint32_t c = shown[size_t(y) * size_t(ww) + size_t(x)] & 0xFFFFFF;
                if (x < left - 1 || x > right || y < top - 1 || y > bottom) {
                    ++r.barSamples;
                    r.barBlack += c == 0;
                } else if (x > left + 1 && x < right - 2 && y > top + 1 && y < bottom - 2) {
                    ++r.pictureSamples;
                    const int px = int((x + 0.5 - left) / scale), py = int((y + 0.5 - top) / scale);
                    const int sx = x * fw / ww, sy = y * fh / wh;
                    r.pictureMatches += near(px, py, c) || between(px, py, c);
                    r.stretchedMatches += near(sx, sy, c) || between(sx, sy, c);
                    if (colours.size() < 8 && std::find(colours.begin(), colours.end(), c) == colours.end())
                        colours.push_back(c);
                }
            }
        if (std::max(left, top) < 20)
            return r.why = "a " + std::to_string(fw) + " x " + std::to_string(fh) + " frame leaves no bars", r;
        if (r.barBlack != r.barSamples)
            return r.why = "the bars are not black", r;
        if (colours.size() < 4)
            return r.why = "the picture is nearly one colour", r;
        if (r.pictureMatches * 100 < r.pictureSamples * 99)
            return r.why = "the picture is not the frame scaled with its shape kept", r;
        r.ok = true;
        return r;
    }

    platform::Window* Window() const { return static_cast<platform::Window*>(m_app.hwnd); }
    SDL_Window* SdlWindow() const
    {
        for (uint32_t id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id); w && SDL_GetWindowData(w, "gv") == Window())
                return w;
        return nullptr;
    }

    GameRun& m_app;
    platform::FakeClock& m_clock;
    int m_steps = 0;
};

// The main menu in full screen, the way a first start shows it.
bool PlayFullScreen(GameRun& app, Player& player)
{
    if (!player.RunUntil([&app] { return app.State() == STATE_MAIN_MENU; }, 30))
        return Fail("the main menu did not come; the game is in state " + std::to_string(app.State()));
    if (app.isWindowed)
        return Fail("a first start is not in full screen");
    if (!player.Wait(1.5) || !player.CheckPicture("the main menu in full screen"))
        return false;
    // The pointer maps through the same bars: the name is taken by a click on the picture.
    if (!player.Type("kit") || !player.Click("Login_button_ok") || !player.Wait(0.5))
        return false;
    return player.Visible("MENU_playername") || Fail("the click in full screen did not take the name");
}

bool Play(GameRun& app, Player& player)
{
    const auto inState = [&app](int s) { return [&app, s] { return app.State() == s; }; };
    if (!player.RunUntil(inState(STATE_MAIN_MENU), 30))
        return Fail("the main menu did not come; the game is in state " + std::to_string(app.State()));
    // A first run asks for the player's name, here in full screen, where the game starts.
    if (!player.Wait(1.5) || !player.Type("kit") || !player.Click("Login_button_ok") || !player.Wait(0.5))
        return false;
    if (!player.Visible("MENU_playername"))
        return Fail("the name was not taken");
    // The player takes the game into its window and makes that larger.
    if (!player.LeaveFullScreen() || !player.Wait(0.3) || !player.ResizeWindow() || !player.Wait(0.2))
        return false;
    if (!player.CheckPicture("the main menu in the 1600 x 900 window") || !player.Click("MENU_play"))
        return false;
    // The press reached the play button: the story chooser opens.
    if (!player.RunUntil([&player] { return player.Visible("SECE_Target_Normal"); }, 2.0))
        return Fail("the click on MENU_play did not open the story chooser");
    if (!player.Wait(0.6))
        return false;
    if (!player.Click("SECE_Target_Normal") || !player.Wait(0.5) || !player.Click("difficulty_OK_button"))
        return false;
    if (!player.RunUntil(inState(STATE_SCREEN_01), 60))
        return Fail("the first scene did not come; the game is in state " + std::to_string(app.State()));
    return player.Wait(1.0) && player.CheckPicture("the first scene in the 1600 x 900 window");
}

} // namespace

int main(int argc, char** argv)
{
    const bool fullScreen = argc == 3 && std::string(argv[2]) == "--full-screen";
    if (argc != 2 && !fullScreen) {
        std::fprintf(stderr, "usage: gv_xvfbgame <data folder> [--full-screen]\n");
        return 2;
    }
    platform::SetBackend(platform::Backend::Sdl);
    if (!dynamic_cast<platform::SdlWindowBackend*>(&platform::WindowSystem::Current().GetBackend())) {
        std::fprintf(stderr, "xvfbgame: SDL video could not start\n");
        return 1;
    }
    std::error_code ec;
    std::string base = std::filesystem::absolute(argv[1], ec).string(); // the game changes its folder
    if (base.empty() || base.back() != '/')
        base += '/';
    platform::FakeClock clock{1000000};
    bool ok = false;
    {
        // The program's start on the fake clock, in the SDL window system of the process.
        TGameStartParams start;
        start.dataFolder = base;
        start.installScenes = &InstallGameScenes;
        start.makeApp = [] { return std::make_unique<GameRun>(); };
        start.clock = &clock;
        start.steppedFrames = true;
        TGameRun run(std::move(start));
        if (run.exitCode)
            return *run.exitCode;
        GameRun& app = static_cast<GameRun&>(*run.App());
        if (auto* w = static_cast<platform::Window*>(app.hwnd); platform::WindowSystem::Current().IsWindow(w)) {
            w->Show(platform::SW_SHOW);
            platform::WindowSystem::Current().SetForegroundWindow(w);
        }
        app.inMainLoop = true;
        Player player(app, clock);
        ok = fullScreen ? PlayFullScreen(app, player) : Play(app, player);
        app.inMainLoop = false;
        app.Shutdown();
        app.ProcessDeferredDeletes();
    }
    if (ok && fullScreen)
        std::printf("xvfbgame: the game showed its main menu in full screen with its shape kept\n");
    else if (ok)
        std::printf("xvfbgame: the game played into its first scene in a resized window, clicked through X\n");
    return ok ? 0 : 1;
}
