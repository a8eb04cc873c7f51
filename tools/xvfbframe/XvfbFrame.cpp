// Runs the display on an X server through the SDL back end: the application's window
// opens, the display is set up for it windowed, a frame is drawn into the screen image
// with fills and presented, and the window's pixels are read back from the X server.
// Exit code 0 when the window shows the frame; 1 otherwise.
#include <cstdio>
#include <memory>

#include <vector>

#include <SDL.h>

#include "app/AppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/window/SdlWindowBackend.h"
#include "platform/window/WindowSystem.h"
#include "tools/xvfbframe/XReadBack.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class FrameApp : public Fw::AppBase {
public:
    FrameApp()
    {
        commandLineParsed = true;
        useLoadingThread = false;
        width = kWidth;
        height = kHeight;
        windowedSetting = true;
        title = "xvfbframe";
    }
    void OnFrame() override {}
};

struct Probe {
    int x, y;
    uint32_t rgb;
};

// Background dark blue, a red block, a green line, a white corner pixel.
const Probe kProbes[] = {
    {5, 5, 0x000040},  {100, 60, 0xFF0000}, {139, 89, 0xFF0000}, {140, 90, 0x000040},
    {10, 200, 0x00FF00}, {300, 200, 0x00FF00}, {319, 239, 0xFFFFFF},
};

void DrawFrame(Fw::DDImage& screen)
{
    screen.FillRect(Fw::Rect(0, 0, kWidth, kHeight), Fw::Color(0, 0, 0x40), 0);
    screen.FillRect(Fw::Rect(100, 60, 40, 30), Fw::Color(255, 0, 0), 0);
    screen.DrawLine(0.0, 200.0, 319.0, 200.0, Fw::Color(0, 255, 0), 0);
    screen.FillRect(Fw::Rect(319, 239, 1, 1), Fw::Color(255, 255, 255), 0);
}

// Number of probes that the X server shows with their colour (top 5 bits per channel, so
// that a 16-bit visual would pass as well).
int MatchingProbes(bool report)
{
    std::vector<uint32_t> shown;
    if (!xvfbframe::ReadSdlWindow(kWidth, kHeight, shown))
        return 0;
    int ok = 0;
    for (const Probe& p : kProbes) {
        const uint32_t got = shown[size_t(p.y) * size_t(kWidth) + size_t(p.x)];
        if ((got & 0xF8F8F8) == (p.rgb & 0xF8F8F8))
            ++ok;
        else if (report)
            std::fprintf(stderr, "xvfbframe: pixel (%d, %d) is %06x, wanted %06x\n", p.x, p.y, got, p.rgb);
    }
    return ok;
}

} // namespace

int main()
{
    platform::SetBackend(platform::Backend::Sdl);
    platform::WindowSystem& ws = platform::WindowSystem::Current();
    if (!dynamic_cast<platform::SdlWindowBackend*>(&ws.GetBackend())) {
        std::fprintf(stderr, "xvfbframe: SDL video could not start\n");
        return 1;
    }
    int rc = 1;
    {
        FrameApp app;
        app.CreateMainWindow();
        auto* w = static_cast<platform::Window*>(app.hwnd);
        if (!ws.IsWindow(w)) {
            std::fprintf(stderr, "xvfbframe: the window did not open\n");
            return 1;
        }
        std::unique_ptr<Fw::DDInterface> own;
        Fw::DDInterface* display = app.display;
        if (!display || !display->initialized) {
            own = std::make_unique<Fw::DDInterface>(&app);
            display = own.get();
            const int r = display->Init(app.hwnd, true);
            if (r != 0) {
                std::fprintf(stderr, "xvfbframe: display set-up failed: %s %s\n",
                             Fw::DDInterface::ResultName(r).c_str(), display->errorText.c_str());
                return 1;
            }
        }
        int matched = 0;
        // The X server shows the frame after SDL has handed it over; a few rounds at most.
        for (int round = 0; round < 100 && matched != int(std::size(kProbes)); ++round) {
            DrawFrame(*display->screenImage);
            if (!display->Redraw(nullptr)) {
                std::fprintf(stderr, "xvfbframe: present failed: %s\n", display->errorText.c_str());
                break;
            }
            platform::Msg m;
            while (ws.PeekMessage(m)) {
                ws.TranslateMessage(m);
                ws.DispatchMessage(m);
            }
            matched = MatchingProbes(false);
            if (matched != int(std::size(kProbes)))
                SDL_Delay(20);
        }
        if (matched == int(std::size(kProbes))) {
            rc = 0;
        } else if (!MatchingProbes(true)) {
            std::fprintf(stderr, "xvfbframe: the SDL window could not be read from the X server\n");
        }
        if (own && app.display == nullptr)
            own.reset();
    }
    if (rc == 0)
        std::printf("xvfbframe: the window shows the frame drawn into the screen image\n");
    return rc;
}
