// The developer overlay of the main loop: frames per second or the mouse position, and
// during demo playback the time left, drawn into the bottom right corner of each frame.
#include "app/AppBase.h"

#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "platform/Clock.h"

#include <cmath>
#include <memory>

namespace Fw {

namespace {

// Both overlay images use this width, so only a change of font height makes WriteOverlayText
// allocate a new one.
constexpr int kOverlayWidth = 50;

// Made on first use and kept for the run.
SysFont& OverlayFont()
{
    // The font is allocated and never deleted, so no static destructor runs for it at exit.
    static SysFont& font = *new SysFont("Tahoma", 8, false, false, false);
    return font;
}

// Writes one line of white text on black into the image, making it when needed.
void WriteOverlayText(AppBase* app, MemoryImage*& image, const std::string& text)
{
    // The image pointer is taken by reference because a replacement must land in the caller's
    // member, which owns it.
    SysFont& font = OverlayFont();
    const int h = font.GetHeight() + 4;
    if (!image || image->width != kOverlayWidth || image->height != h) {
        delete image;
        image = new MemoryImage(app);
        std::vector<uint32_t> black(size_t(kOverlayWidth) * size_t(h), 0xFF000000u);
        image->SetPixels(black.data(), kOverlayWidth, h, false);
    }
    Graphics g(image);
    // The image is reused between calls, so the old text has to be painted over first.
    g.color = Color(0, 0, 0, 255);
    g.FillRect(0, 0, kOverlayWidth, h);
    g.color = Color(255, 255, 255, 255);
    g.font = &font;
    g.DrawText(text, 2, font.GetAscent());
}

} // namespace

// DrawFrame calls this before it decides whether to present, so the count also includes calls that
// end without a new picture on screen.
void AppBase::RefreshDebugOverlay()
{
    if (debugOverlayMode == 0) {
        ++overlayFrames;
        const int64_t now = platform::QueryPerformanceCounter();
        const int64_t freq = platform::QueryPerformanceFrequency();
        // A start of zero means nothing has been measured yet: the first call writes "FPS: 0" and
        // starts the clock.
        const bool started = overlayStopwatchStart != 0;
        const double elapsedMs = started ? double(now - overlayStopwatchStart) * 1000.0 / double(freq) : 0.0;
        if (!started || overlayReset || elapsedMs >= 1000.0) {
            // Scales the count to the time that really passed: 61 frames in 1016 ms give 60. The
            // test keeps a zero time out of the division.
            const int fps = elapsedMs > 0.0 ? int(std::lround(overlayFrames * 1000.0 / elapsedMs)) : 0;
            WriteOverlayText(this, overlayImage, FormatString("FPS: %d", fps));
            overlayReset = false;
            overlayFrames = 0;
            overlayStopwatchStart = now;
        }
    } else {
        WriteOverlayText(this, overlayImage, FormatString("%d,%d", widgetManager->lastMouseX, widgetManager->lastMouseY));
    }
    if (playingDemo) {
        const uint32_t now = platform::GetTickCount();
        // One second of demo time lasts 500 ms at speed 2, so the text is rewritten that often.
        const double period = speedFactor > 0.0 ? 1000.0 / speedFactor : 1000.0;
        if (!demoTimeImage || double(now - demoTimeWriteTick) >= period) {
            demoTimeWriteTick = now;
            // With 9000 updates in the demo, 1500 done and 10 ms each, 75000 ms remain, shown as
            // 00:01:15. Running past the end shows zero.
            const int ms = std::max(0, (demoLength - updateCount) * frameTimeMs);
            const int seconds = ms / 1000;
            WriteOverlayText(this, demoTimeImage,
                             FormatString("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60));
        }
    }
}

// Must run after the widgets are drawn and before Redraw, or they would cover it.
void AppBase::DrawDebugOverlay()
{
    Image* screen = widgetManager->screenImage;
    if (!screen || !overlayImage)
        return;
    Graphics g(screen);
    const int x = screen->width - 10 - overlayImage->width;
    const int y = screen->height - 10 - overlayImage->height;
    g.DrawImageAt(overlayImage, x, y);
    // y is the top of the first box, so the time sits 5 pixels above it.
    if (playingDemo && demoTimeImage)
        g.DrawImageAt(demoTimeImage, screen->width - 10 - demoTimeImage->width, y - 5 - demoTimeImage->height);
}

void AppBase::FreeDebugOverlay()
{
    delete overlayImage;
    // The null makes a later WriteOverlayText build a new image instead of using the freed one.
    overlayImage = nullptr;
    delete demoTimeImage;
    demoTimeImage = nullptr;
}

} // namespace Fw
