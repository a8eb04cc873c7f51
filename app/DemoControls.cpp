// The live keyboard while a demo plays: playback control characters, the Marker List and
// Jump To Time dialogs, and the developer keys.
#include "app/DemoControls.h"

#include "app/AppBase.h"
#include "app/Profiler.h"
#include "base/Utils.h"
#include "app/ValueTuning.h"
#include "app/WidgetManager.h"
#include "graphics/DDInterface.h"
#include "graphics/ImageTextureSet.h"
#include "graphics/MemoryImage.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstdlib>

namespace Fw {

using namespace platform;

namespace {

// Not owned: installing another presenter does not delete this one, so whoever installs it must
// keep it alive until it is replaced.
DemoDialogPresenter* gDemoDialogPresenter = nullptr;

// Size of the read buffer for the stored time; the 500 characters kept below plus their terminator
// fit in it, so a value written here can be read back.
constexpr int kMaxJumpTimeBytes = 1000;
constexpr size_t kMaxJumpTimeChars = 500;

std::string JumpTimeKeyPath(const AppBase& app)
{
    return "SOFTWARE\\" + RemoveTrailingSlash(app.registryKey);
}

// Modifier state for a developer key: the widget manager's table, or the live keyboard,
// whose keys playback does not hand to the widget manager.
bool ModifierDown(const AppBase& app, int vk)
{
    // The bounds on vk keep the index inside the manager's key table; codes outside them fall
    // through to the other sources.
    if (app.widgetManager && vk >= 0 && vk < 255 && app.widgetManager->keyDown[vk])
        return true;
    if (vk == VK_CONTROL && app.ctrlDown)
        return true;
    if (vk == VK_MENU && app.altDown)
        return true;
    return WindowSystem::Current().KeyState(vk);
}

// Whole kilobytes, rounded toward zero (1536 bytes give 1), clamped because CommaSeparate is
// handed an int.
std::string KbText(int64_t bytes)
{
    return CommaSeparate(int(std::clamp<int64_t>(bytes / 1024, INT32_MIN, INT32_MAX)));
}

} // namespace

DemoDialogPresenter* SetDemoDialogPresenter(DemoDialogPresenter* presenter)
{
    DemoDialogPresenter* previous = gDemoDialogPresenter;
    gDemoDialogPresenter = presenter;
    return previous;
}

// Markers already reached are left out, so an item's index is not its index in demoMarkers; each
// item carries its own update for that reason.
std::vector<DemoMarkerItem> DemoMarkerListItems(const AppBase& app)
{
    std::vector<DemoMarkerItem> items;
    for (const auto& [name, update] : app.demoMarkers) {
        if (update <= app.updateCount)
            continue;
        // Time left, not time elapsed: with length 10000, marker 4000 and 10 ms frames, 6000 * 10
        // / 1000 gives 60 seconds, shown as 00:01:00. The product is formed in 64 bits.
        const int64_t seconds = int64_t(app.demoLength - update) * app.frameTimeMs / 1000;
        items.push_back({FormatString("%s (%02d:%02d:%02d)", name.c_str(), int(seconds / 3600),
                                      int(seconds / 60 % 60), int(seconds % 60)),
                         update});
    }
    return items;
}

int ParseDemoJumpSeconds(const std::string& text)
{
    int64_t total = 0;
    size_t start = 0;
    for (;;) {
        const size_t colon = text.find(':', start);
        const std::string part = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Each colon moves the total up one base-60 place: "1:02:03" goes 1, 62, 3723. An empty
        // part adds 0, so "1:" is 60. The cap at every step keeps large input from growing past
        // the int range.
        total = std::min<int64_t>(total * 60 + std::atoi(part.c_str()), INT32_MAX);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return int(std::max<int64_t>(total, INT32_MIN));
}

int DemoJumpTargetForSeconds(int demoLength, int seconds, int frameTimeMs)
{
    // With length 10000, 90 seconds and 10 ms frames, 91 * 1000 / 10 is 9100 updates back, so the
    // target is 900. A frame time of zero or less counts as 1 to keep the division valid.
    const int64_t back = (int64_t(seconds) + 1) * 1000 / std::max(frameTimeMs, 1);
    return int(std::clamp<int64_t>(int64_t(demoLength) - back, INT32_MIN, INT32_MAX));
}

void AppBase::HandleDemoControlChar(int ch)
{
    static const int kEndOffsetsMs[] = {120000, 90000, 60000, 30000, 10000, 5000}; // keys 4 to 9
    switch (ch) {
    case '+': speedFactor *= 1.5; break;
    // Two thirds undoes one press of '+', apart from rounding.
    case '-': speedFactor *= 0.6666666666666666; break;
    case '=': speedFactor = 1.0; break;
    case '0': demoJumpTarget = demoLength; break;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    // The digit indexes the table: '6' picks 60000 ms, which at 10 ms a frame is 6000 updates
    // before the end.
    case '9': demoJumpTarget = demoLength - kEndOffsetsMs[ch - '4'] / std::max(frameTimeMs, 1); break;
    case 'j':
    case 'J': ShowJumpToTimeDialog(); break;
    case 'l':
    case 'L': ShowMarkerListDialog(); break;
    case 'm':
    case 'M': demoFastForward = true; break;
    case 'n':
    case 'N':
        // Single step: the jump target is just the next update, and demoStepDraw is set along with
        // it.
        demoJumpTarget = updateCount + 1;
        demoStepDraw = true;
        break;
    case 'p':
    case 'P':
        demoPaused = !demoPaused;
        // The clock sample and the accumulator restart on both pausing and resuming, so the time
        // spent paused is not carried into playback.
        lastTimeSample = platform::GetTickCount();
        timeAccumulator = 0.0;
        break;
    case 's':
    case 'S': ToggleDemoSound(); break;
    default: break;
    }
}

// Music and effects are tested separately. If one is at zero and the other is not, a single press
// restores the first and mutes the second.
void AppBase::ToggleDemoSound()
{
    if (GetMusicVolume() != 0.0) {
        savedMusicVolume = musicVolume;
        SetMusicVolume(0.0);
    } else {
        SetMusicVolume(savedMusicVolume);
    }
    if (GetSfxVolume() != 0.0) {
        savedSfxVolume = sfxVolume;
        SetSfxVolume(0.0);
    } else {
        SetSfxVolume(savedSfxVolume);
    }
}

void AppBase::ShowMarkerListDialog()
{
    if (!gDemoDialogPresenter)
        return;
    const std::vector<DemoMarkerItem> items = DemoMarkerListItems(*this);
    BeginSystemPopup();
    const int chosen = gDemoDialogPresenter->RunMarkerList(items);
    EndSystemPopup();
    // Rejects -1 and any index outside the list, then compares with updateCount again, since the
    // count may no longer be the one the list was built from.
    if (chosen >= 0 && size_t(chosen) < items.size() && items[size_t(chosen)].update > updateCount)
        demoJumpTarget = items[size_t(chosen)].update;
}

void AppBase::ShowJumpToTimeDialog()
{
    if (!gDemoDialogPresenter)
        return;
    // The last entered time is kept in the registry directly: it is no part of the demo.
    std::string text;
    HKEY key = nullptr;
    // The key stays open across the dialog, for the read before it and the write after it. If it
    // cannot be opened, the dialog starts empty and the jump still works, but the time is not
    // kept.
    const bool keyOpen =
        !registryKey.empty() && RegOpenKeyEx(HKEY_CURRENT_USER, JumpTimeKeyPath(*this), 0, KEY_ALL_ACCESS, &key) ==
                                    ERROR_SUCCESS;
    if (keyOpen) {
        uint8_t buf[kMaxJumpTimeBytes] = {};
        uint32_t type = 0;
        uint32_t length = sizeof buf;
        // A failed query or a value of another type leaves the text empty. The copy ends at the
        // first zero byte or at the returned length, so a value stored without a terminator is
        // read correctly too.
        if (RegQueryValueEx(key, "DemoJumpTime", &type, buf, &length) == ERROR_SUCCESS && type == REG_SZ)
            text.assign(reinterpret_cast<const char*>(buf), std::find(buf, buf + length, uint8_t(0)) - buf);
    }
    BeginSystemPopup();
    const bool ok = gDemoDialogPresenter->RunJumpToTime(text);
    EndSystemPopup();
    if (ok) {
        text = text.substr(0, kMaxJumpTimeChars);
        if (keyOpen) {
            // The terminator is added to the string itself so that size() counts it in the stored
            // length.
            const std::string stored = text + '\0';
            RegSetValueEx(key, "DemoJumpTime", REG_SZ, reinterpret_cast<const uint8_t*>(stored.data()),
                          uint32_t(stored.size()));
        }
        demoJumpTarget = DemoJumpTargetForSeconds(demoLength, ParseDemoJumpSeconds(text), frameTimeMs);
    }
    if (keyOpen)
        RegCloseKey(key);
}

void AppBase::ShowVideoStats()
{
    uint32_t totalVideo = 0;
    uint32_t freeVideo = 0;
    if (display && display->directDraw) {
        DDSCAPS2 caps;
        caps.caps = DDSCAPS_VIDEOMEMORY;
        // A failed query may leave the outputs unset or partly set, so both are zeroed and the
        // report shows 0/0.
        if (display->directDraw->GetAvailableVidMem(caps, &totalVideo, &freeVideo) != DD_OK)
            totalVideo = freeVideo = 0;
    }
    const bool has3D = display && display->is3D;
    const bool hasTester = display && display->tester;
    int64_t textureTotal = 0;
    struct FormatSum {
        int count = 0;
        int64_t bytes = 0;
    };
    // Sums are kept for every format met, and textureTotal counts them all, so the four lines
    // printed below can add up to less than the total.
    std::map<int, FormatSum> perFormat;
    for (MemoryImage* image : memoryImages) {
        if (!image->texture)
            continue;
        textureTotal += image->texture->textureMemory;
        FormatSum& sum = perFormat[image->texture->format];
        ++sum.count;
        sum.bytes += image->texture->textureMemory;
    }
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n\r\n", has3D ? "On" : "Off",
                                    hasTester ? "Recommended" : "Unsupported");
    text += FormatString("Num Images: %d\r\n", int(memoryImages.size()));
    // Widened before subtracting, as an unsigned difference would wrap if free exceeded total.
    text += FormatString("Video Memory: %s/%s KB\r\n", KbText(int64_t(totalVideo) - int64_t(freeVideo)).c_str(), KbText(totalVideo).c_str());
    text += FormatString("Texture Memory: %s KB\r\n", KbText(textureTotal).c_str());
    const std::pair<int, const char*> formats[] = {{1, "A8R8G8B8"}, {2, "A4R4G4B4"}, {4, "R5G6B5"}, {8, "Palette8"}};
    for (const auto& [format, name] : formats) {
        // A format without textures is printed as 0 images and 0 KB.
        const FormatSum sum = perFormat.count(format) ? perFormat[format] : FormatSum();
        text += FormatString("%s: %d - %s KB\r\n", name, sum.count, KbText(sum.bytes).c_str());
    }
    ShowMessageBox(text, "Video Stats", kMbOk);
}

void AppBase::HandleDebugKey(int vk)
{
    const bool shift = ModifierDown(*this, VK_SHIFT);
    const bool ctrl = ModifierDown(*this, VK_CONTROL);
    const bool alt = ModifierDown(*this, VK_MENU);
    // Handled before the switch and returns at once. When the reparse reports false, the whole key
    // table is cleared, so Alt and R do not stay marked as down in it.
    if (alt && vk == 'R') {
        if (!ReparseModValues() && widgetManager)
            std::fill(std::begin(widgetManager->keyDown), std::end(widgetManager->keyDown), false);
        return;
    }
    switch (vk) {
    case VK_F2:
        // The first press starts profiling, the next stops it and shows the report. The timing
        // reset follows the message box so that the time it was open is not left in the frame
        // timing.
        if (IsProfilerEnabled()) {
            StopProfiler();
            ShowMessageBox(GetProfilerReport(), "Perf Results", kMbOk);
            ResetFrameTiming();
        } else {
            ResetFrameTiming();
            StartProfiler();
        }
        break;
    case VK_F3:
        // Shift always leaves the overlay on and only switches its mode; without shift the key
        // shows or hides it.
        if (shift) {
            showDebugOverlay = true;
            debugOverlayMode = debugOverlayMode == 0 ? 1 : 0;
        } else {
            showDebugOverlay = !showDebugOverlay;
        }
        if (widgetManager)
            widgetManager->InvalidateAll();
        // Counting restarts whenever the overlay is on after the key, a mode switch included, so
        // frames from before do not enter the new figures.
        if (showDebugOverlay) {
            overlayFrames = 0;
            overlayStopwatchStart = platform::QueryPerformanceCounter();
            overlayReset = true;
        }
        break;
    case VK_F8:
        if (shift) {
            Set3DAcceleration(!(display && display->is3D), true);
            // Read again after the switch, so the message gives the mode actually in force rather
            // than the one requested.
            const bool on = display && display->is3D;
            ShowMessageBox(FormatString("3D-Mode: %s", on ? "ON" : "OFF"), "Mode Switch", kMbOk);
        } else {
            ShowVideoStats();
        }
        break;
    case VK_F10:
        if (ctrl) {
            // Control is tested before shift. Any speed other than exactly 0.25, such as 1.5, goes
            // to 0.25 first, and the next press returns to 1.0. The comparison is exact because
            // 0.25 has an exact binary form.
            speedFactor = speedFactor == 0.25 ? 1.0 : 0.25;
        } else if (shift) {
            stepMode = 0;
            ResetFrameTiming();
        } else {
            stepMode = 1;
        }
        break;
    case VK_F11:
        if (shift)
            DumpImageList();
        else
            TakeScreenshot();
        break;
    default: break;
    }
}

} // namespace Fw
