// Window creation, screen modes and message boxes of the application object: the main
// window framed (windowed) or as a top-most popup over the desktop (full screen), made
// again whenever the mode changes, the fit into the work area, the widening of a 4:3 screen
// for wide desktops, system popups and the screen-saver error log.
#include "app/AppBase.h"
#include "platform/AtomicFile.h"
#include "localisation/LocTable.h"

#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "app/WindowProcState.h"
#include "graphics/DDImage.h"
#include "graphics/D3DTester.h"
#include "graphics/DDInterface.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/FileRead.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"
#include "platform/window/DisplayBridge.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cerrno>
#include <sys/stat.h>

namespace Fw {

using namespace platform;

namespace {

// Popup, clip children, caption, system menu, minimise box.
constexpr uint32_t kFramedStyle = 0x82CA0000;
// Popup, visible; with the top-most extended style.
constexpr uint32_t kFullScreenStyle = 0x90000000;
// CreateMainWindow starts this timer on each window it finishes setting up; the interval is
// frameTimeMs, raised to 1 ms when that is zero or negative.
constexpr uintptr_t kFrameTimerId = 100;

// The first logged error of a run empties the log.
std::atomic<bool> gErrorLogOpened{false};
// Last attempt to set a lost display up again.
uint32_t gDisplayRetryTick = 0;

platform::Window* AsWindow(WindowHandle h) { return static_cast<platform::Window*>(h); }

// Gives the text put into the fatal error box. Codes outside 0 to 6, 7 among them, come out as
// RESULT_UNKNOWN; CreateMainWindow branches on 7 before it would build this text.
const char* DisplayResultName(int r)
{
    switch (r) {
    case 0: return "RESULT_OK";
    case 1: return "RESULT_FAIL";
    case 2: return "RESULT_DD_CREATE_FAIL";
    case 3: return "RESULT_SURFACE_FAIL";
    case 4: return "RESULT_EXCLUSIVE_FAIL";
    case 5: return "RESULT_DISPCHANGE_FAIL";
    case 6: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

// The procedure of the class "MainWindow": the object linked to the window handles its
// messages; before the link only the screen-saver filter looks at them.
LResult MainWindowProc(platform::Window* w, uint32_t message, WParam wparam, LParam lparam)
{
    // The link is null until CreateMainWindow sets it after creation, and again once
    // DestroyMainWindow clears it, so messages sent while a window is being made or torn down get
    // the default handling unless the screen-saver mode is on.
    AppBase* app = static_cast<AppBase*>(w->UserData());
    if (!app && gAppBase && gAppBase->screenSaverMode)
        app = gAppBase;
    if (app)
        return app->WindowProc(w, message, wparam, lparam);
    return WindowSystem::Current().DefWindowProc(w, message, wparam, lparam);
}

} // namespace

// Takes down the old window, makes and links the new one, sets up the display on it, then
// refreshes focus, images and timer. It can re-enter itself: a display failure may call
// SetWindowedMode, which comes back here through ChangeScreenMode, so hwnd may have changed once
// that call returns.
void AppBase::CreateMainWindow()
{
    // Held to the end of the function. It has to be recursive because the nested call made on a
    // mode fall-back locks it again on the same thread.
    std::lock_guard<std::recursive_mutex> timing(MusicTimingLock());
    WindowSystem& ws = WindowSystem::Current();
    ws.RegisterClass("MainWindow", CS_DBLCLKS, MainWindowProc);
    if (!handCursor)
        handCursor = const_cast<Cursor*>(Cursor::PointingHand().get());
    if (!draggingCursor)
        draggingCursor = const_cast<Cursor*>(Cursor::OpenHand().get());
    ConnectDisplayToWindows();

    // The filter is reset only when there was no window before, so a mere mode change keeps its
    // state.
    if (hwnd) {
        SndReleaseDevice();
        DestroyMainWindow();
    } else {
        ResetScreenSaverFilter(this);
    }

    // A demo is played back framed whatever the mode setting says; otherwise the windowed setting
    // counts only without desktopModeSwitch.
    const bool framed = playingDemo || (windowedSetting && !desktopModeSwitch);
    platform::Window* w = nullptr;
    const uint8_t language = gLocTable.language;
    auto create = [&](uint32_t style, uint32_t exStyle, int x, int y, int ow, int oh) {
        if (language == 5 || language == 6)
            return ws.CreateWindowWide("MainWindow", platform::Utf8ToWide(title), style, exStyle, x, y, ow, oh);
        return ws.CreateWindow("MainWindow", title, style, exStyle, x, y, ow, oh);
    };
    if (framed) {
        const uint32_t style = kFramedStyle | (hasMaximizeBox ? WS_MAXIMIZEBOX : 0);
        const WinRect work = ws.WorkArea();
        // The largest client of the same shape whose framed window fits the work area.
        WinRect outer;
        // The height shrinks one pixel at a time and the width is derived from the original size
        // each time, so rounding does not add up: 800 x 600 gives 798 x 599, and 720 x 540 at k =
        // 60. The first size that fits is therefore the largest. A client height of 1 ends the
        // search even if nothing fits.
        for (int k = 0;; ++k) {
            clientHeight = height - k;
            clientWidth = k == 0 ? width : width * clientHeight / height;
            outer = platform::Window::AdjustRect({0, 0, clientWidth, clientHeight}, style, 0);
            if ((outer.Width() <= work.Width() && outer.Height() <= work.Height()) || clientHeight <= 1)
                break;
        }
        const int ow = outer.Width(), oh = outer.Height();
        int x = 64, y = 64;
        // A preferredX of -1 means that no position was chosen; the 64, 64 start is then replaced
        // after creation.
        if (preferredX != -1) {
            x = std::max(preferredX, work.left + 4);
            y = std::max(preferredY, work.top + 4);
            // The right and bottom limits are applied last and win over the left and top ones:
            // with a work area from 0 to 1000 and an outer width of 996, x becomes 0 rather than
            // 4.
            if (x + ow > work.right - 4)
                x = work.right - 4 - ow;
            if (y + oh > work.bottom - 4)
                y = work.bottom - 4 - oh;
        }
        w = create(style, 0, x, y, ow, oh);
        // Centred across, but above the middle: with 400 free rows the window starts 152 rows
        // below the top of the work area.
        if (w && preferredX == -1)
            w->Move(work.left + (work.Width() - ow) / 2, work.top + int(0.382 * (work.Height() - oh)), ow, oh);
        isWindowed = true;
    } else {
        clientWidth = width;
        clientHeight = height;
        w = create(kFullScreenStyle, WS_EX_TOPMOST, 0, 0, width, height);
        isWindowed = false;
    }
    if (!w) {
        ShowFatalError(GetLocalizedText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                       "RESULT_FAIL window");
        ExitWithDisplayRestore(1);
        return;
    }
    // From here on messages reach WindowProc. This comes before the window is shown and the
    // display set up, so the messages those steps cause are handled by the application.
    w->SetUserData(this);
    hwnd = w;
    const Point origin = w->ClientOrigin();
    windowClientX = origin.x;
    windowClientY = origin.y;
    // A framed window is made hidden; it is shown at once, so that it is the active
    // window when the focus is evaluated below.
    if (framed && !w->IsVisible()) {
        // While a URL open is pending the window appears without being activated, so it does not
        // take the focus from the program in front.
        if (urlOpenPending) {
            w->Show(SW_SHOWNOACTIVATE);
        } else {
            w->Show(SW_SHOWNORMAL);
            ws.SetForegroundWindow(w);
        }
    }

    // The display object outlives the window: a mode change keeps it, with its 3D choice, and only
    // initialises it again on the new window.
    if (!display)
        display = new DDInterface(this);
    const int r = InitDisplay();
    // A new verdict of the hardware test makes the stored 3D choice stale.
    if (display->tester && display->tester->resultIsNew)
        DeleteRegistryValue("Is3D");
    // Each failure is answered by the next simpler setup, and the program gives up only when none
    // is left. The forced flags keep the two mode fall-backs from calling each other without end.
    if (r != 0) {
        if (windowedSetting && r == 6) {
            // Windowed mode was itself the fall-back from a failed full screen, so going back
            // there would only repeat that failure.
            if (forcedWindowed) {
                ShowFatalError(GetLocalizedText("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
                ExitWithDisplayRestore(1);
                return;
            }
            // Set before the switch; from now on ChangeScreenMode turns every request for windowed
            // mode into one for full screen.
            forcedFullScreen = true;
            SetWindowedMode(false);
            return;
        }
        if (!windowedSetting && (r == 4 || r == 5)) {
            // Full screen could not be entered. The flag makes a later colour depth failure in
            // windowed mode fatal instead of a reason to return to full screen.
            forcedWindowed = true;
            SetWindowedMode(true);
        } else if (r == 7) {
            Set3DAcceleration(false, true);
            return;
        } else {
            // Any other failure with 3D on gets one more try without it; with 3D already off it is
            // fatal.
            if (display->is3D) {
                Set3DAcceleration(false, true);
                return;
            }
            ShowFatalError(GetLocalizedText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                           DisplayResultName(r) + " " + display->errorText);
            ExitWithDisplayRestore(1);
            return;
        }
    }

    const bool wasActive = active;
    active = ws.ActiveWindow() == w;
    minimizedNow = false;
    // The new window does not start minimised, so the state left by a minimised predecessor is
    // undone, its automatic mute included.
    if (minimized) {
        if (autoMute)
            Unmute(true);
        minimized = false;
        UpdateFocusState();
    }
    if (active != wasActive)
        UpdateFocusState();
    // InitDisplay has dropped the images' display caches and DestroyMainWindow has cleared the
    // widget manager's screen image, so both are renewed before everything is marked for
    // redrawing.
    CommitAllImages();
    widgetManager->screenImage = display->screenImage;
    widgetManager->InvalidateAll();
    // The fall-back to windowed mode above does not return, so w may already have been destroyed
    // by the nested call, which sets the timer of its own window.
    if (ws.IsWindow(w))
        w->SetTimer(kFrameTimerId, uint32_t(frameTimeMs > 0 ? frameTimeMs : 1));
}

// Unlinks before destroying: with hwnd and the user data cleared first, messages sent during the
// destruction no longer find the application through the window. The display object stays, but the
// widget manager must not keep the screen image that belonged to the old setup.
void AppBase::DestroyMainWindow()
{
    WindowSystem& ws = WindowSystem::Current();
    platform::Window* w = AsWindow(hwnd);
    hwnd = nullptr;
    if (ws.IsWindow(w)) {
        w->SetUserData(nullptr);
        ws.DestroyWindow(w);
    }
    if (widgetManager)
        widgetManager->screenImage = nullptr;
}

void AppBase::DestroyDisplay()
{
    delete display;
    display = nullptr;
}

// Sets the display up on the current window and fits the widgets to it. It returns 0 or the
// display's result code and leaves the reaction to the caller. After a success the caller still
// has to commit the images and hand screenImage to the widget manager, as the image caches were
// dropped here.
int AppBase::InitDisplay()
{
    OnBeforeDisplayInit();
    DropImageDisplayCaches();
    if (!display)
        return DDInterface::RESULT_FAIL;
    const int r = display->Init(hwnd, isWindowed);
    SetRefreshRate(display->refreshRate);
    if (r != 0)
        return r;
    // The widgets keep their width x height layout, centred in the draw buffer; the mouse
    // comes from where the buffer is shown.
    const Rect area((width - display->drawWidth) / 2, (height - display->drawHeight) / 2, display->drawWidth,
                    display->drawHeight);
    // With an 800 x 600 layout and a 1066 x 600 draw buffer the area starts at x = -133, leaving
    // 133 extra columns on either side of the layout.
    widgetManager->Resize(area, display->presentationRect);
    OnAfterDisplayInit();
    return 0;
}

// Presents the frame and, when the display reports a failure, tries to set it up again. An active
// program retries on every call, an inactive one only when windowed and at most about once a
// second, a minimised one not at all.
void AppBase::Redraw(const Rect* clip)
{
    if (!active)
        platform::Sleep(100);
    if (drawing || shuttingDown || idlePaused || !display)
        return;
    if (display->Redraw(clip)) {
        displayLost = false;
        gDisplayRetryTick = 0;
        return;
    }
    displayLost = true;
    const uint32_t now = platform::GetTickCount();
    auto* w = AsWindow(hwnd);
    const bool iconic = minimized || (WindowSystem::Current().IsWindow(w) && w->IsMinimized());
    // The unsigned difference stays right when the tick count wraps around to zero.
    if (!(active || (now - gDisplayRetryTick > 1000 && isWindowed)) || iconic)
        return;
    gDisplayRetryTick = now;
    // Cleared first because the setup may replace the image; it is set again only once the setup
    // has succeeded.
    widgetManager->screenImage = nullptr;
    const int r = InitDisplay();
    if (r == DDInterface::RESULT_INVALID_COLORDEPTH && windowedSetting) {
        // In the background the program keeps waiting instead of covering the desktop with a
        // full-screen window.
        if (active) {
            SetWindowedMode(false);
            forcedFullScreen = true;
        }
    } else if (r == DDInterface::RESULT_3D_INIT_FAIL) {
        Set3DAcceleration(false, true);
    } else if (r == 0) {
        CommitAllImages();
        widgetManager->screenImage = display->screenImage;
        widgetManager->InvalidateAll();
    }
}

void AppBase::HideApp()
{
    SetMusicVolume(0.0);
    if (platform::Window* w = AsWindow(hwnd); WindowSystem::Current().IsWindow(w))
        w->Show(SW_HIDE);
    hidden = true;
    OnSetCursor();
}

// Makes the window again for the other mode. If the mode stays the same and force is false, only
// the 3D setting is applied, on the existing window.
void AppBase::ChangeScreenMode(bool windowed, bool use3D, bool force)
{
    if (forcedFullScreen)
        windowed = false;
    if (windowed == windowedSetting && !force) {
        Set3DAcceleration(use3D, true);
        return;
    }
    // Set directly rather than through Set3DAcceleration, which would initialise the display on
    // the window that is about to be replaced.
    if (display)
        display->is3D = use3D;
    windowedSetting = windowed;
    CreateMainWindow();
    WindowSystem& ws = WindowSystem::Current();
    // Read again after the call, which has replaced the window and can also come back without one
    // after a fatal error.
    platform::Window* w = AsWindow(hwnd);
    if (!ws.IsWindow(w))
        return;
    if (urlOpenPending) {
        w->Show(SW_SHOWNOACTIVATE);
    } else {
        w->Show(SW_SHOWNORMAL);
        ws.SetForegroundWindow(w);
    }
}

void AppBase::SetWindowedMode(bool windowed)
{
    if (display)
        ChangeScreenMode(windowed, display->is3D, false);
    // Nobody touches the input while a full-screen game plays; the display must stay on.
    WindowSystem::Current().KeepDisplayOn(!windowed);
}

// The force flag makes the window again although the mode is unchanged.
void AppBase::ReapplyScreenMode()
{
    ChangeScreenMode(windowedSetting, display && display->is3D, true);
}

void AppBase::ToggleFullScreen()
{
    SetWindowedMode(!windowedSetting);
    ClearKeyStates(); // the Alt key's release is lost with the window
}

// With reinit false only the choice is recorded, for a later InitDisplay. A failure to turn 3D on
// calls this once more to turn it off; that call passes the test above since is3D is already true.
// A failure without 3D is fatal.
void AppBase::Set3DAcceleration(bool on, bool reinit)
{
    if (!display || on == display->is3D)
        return;
    display->is3D = on;
    if (!reinit)
        return;
    const int r = InitDisplay();
    if (r != 0) {
        if (on) {
            Set3DAcceleration(false, reinit);
            return;
        }
        ShowFatalError(GetLocalizedText("FAILED_INIT_DIRECTDRAW", "Failed to initialize DirectDraw: ") +
                       DisplayResultName(r) + " " + display->errorText);
        ExitWithDisplayRestore(1);
        return;
    }
    CommitAllImages();
    widgetManager->screenImage = display->screenImage;
    widgetManager->InvalidateAll();
}

// The screen image is fetched again since the display may draw to another one after the change.
void AppBase::UseSecondarySurface(bool on)
{
    if (on == useSecondarySurface)
        return;
    useSecondarySurface = on;
    if (display) {
        display->UseSecondarySurface(on);
        widgetManager->screenImage = display->screenImage;
    }
    widgetManager->InvalidateAll();
}

// Only a 1024 x 768 layout is widened, and the command switches come before the measured desktop.
void AppBase::ApplyAspectRatio()
{
    if (width != 1024 || height != 768 || switch4x3)
        return;
    if (switch16x10) {
        width = 1280;
    } else if (switch16x9) {
        width = 1360;
    } else {
        const WinRect desktop = WindowSystem::Current().Desktop();
        if (desktop.Height() <= 0)
            return;
        // The desktop's width when scaled to 768 rows: 1920 x 1080 gives about 1365 and 1920 x
        // 1200 about 1229, both near enough to a wide shape for 1280; 1280 x 1024 gives 960 and
        // stays at 1024.
        const double x = 768.0 / desktop.Height() * desktop.Width();
        if (std::fabs(x - 1280.0) < 60.0 || std::fabs(x - 1360.0) < 60.0)
            width = 1280;
    }
}

// Taskbar thumbnails of the desktop window manager have no counterpart here.
void AppBase::EnableDwmThumbnails(WindowHandle window) {}
void AppBase::SendDwmThumbnail(int thumbWidth, int thumbHeight) {}
void AppBase::SendDwmLivePreview(WindowHandle window) {}

// In full screen the GDI surface is brought to the front, as a system box would otherwise be
// hidden behind the flipped one. Each call is paired with EndSystemPopup.
void AppBase::BeginSystemPopup()
{
    if (!isWindowed && display && display->directDraw) {
        display->directDraw->FlipToGDISurface();
        systemPopupShown = true;
    }
}

// The box took time and input away from the program, so the frame timing starts afresh and keys
// whose release went to the box are not left held.
void AppBase::EndSystemPopup()
{
    if (!isWindowed)
        systemPopupShown = false;
    ResetFrameTiming();
    ClearKeyStates();
    // The same goes for mouse buttons. The state is cleared before the widget is told, so that its
    // handler already sees no held button and no capture.
    if (widgetManager->heldButtons && widgetManager->captureWidget) {
        Widget* pressed = widgetManager->captureWidget;
        const int buttons = widgetManager->heldButtons;
        widgetManager->heldButtons = 0;
        widgetManager->captureWidget = nullptr;
        widgetManager->SendMouseUps(pressed, buttons);
        WindowSystem::Current().ReleaseCapture();
    }
}

// If no answer could be had from a box, the default answer for its type is returned, so callers
// always get a usable id.
int AppBase::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    return TryShowMessageBox(text, caption, type).value_or(platform::DefaultMessageBoxAnswer(type));
}

// Leaves the result empty when the window system gives no answer. In screen-saver mode no box may
// appear: the text is logged and the answer is OK, whatever buttons were asked for.
std::optional<int> AppBase::TryShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    if (screenSaverMode) {
        LogErrorToFile(text);
        return kIdOk;
    }
    BeginSystemPopup();
    const std::optional<int> answer = WindowSystem::Current().TryMessageBox(AsWindow(hwnd), text, caption, type);
    EndSystemPopup();
    return answer;
}

int AppBase::ShowMessageBoxWide(const std::u16string& text, const std::u16string& caption, unsigned type)
{
    if (screenSaverMode) {
        LogErrorToFile(platform::WideToAnsi(text));
        return kIdOk;
    }
    BeginSystemPopup();
    const int answer = WindowSystem::Current().MessageBoxWide(AsWindow(hwnd), text, caption, type);
    EndSystemPopup();
    return answer;
}

// Only reports; ending the program is left to the caller. During shutdown the box is left out, but
// the popup calls still run as a pair.
void AppBase::ShowFatalError(const std::string& text)
{
    if (screenSaverMode) {
        LogErrorToFile(text);
        return;
    }
    BeginSystemPopup();
    if (!shuttingDown)
        WindowSystem::Current().MessageBox(AsWindow(hwnd), text, GetLocalizedText("FATAL_ERROR", "FATAL ERROR"),
                                           kMbOk | kMbIconError);
    EndSystemPopup();
}

void AppBase::ShowFatalErrorWide(const std::u16string& text)
{
    if (screenSaverMode) {
        LogErrorToFile(platform::WideToAnsi(text));
        return;
    }
    BeginSystemPopup();
    if (!shuttingDown)
        WindowSystem::Current().MessageBoxWide(AsWindow(hwnd), text,
                                               platform::AnsiToWide(GetLocalizedText("FATAL_ERROR", "FATAL ERROR")),
                                               kMbOk | kMbIconError);
    EndSystemPopup();
}

void AppBase::LogErrorToFile(const std::string& text)
{
    // The per-user folder: the working folder is the data folder, which may not be written.
    AppendScreenSaverError(GetAppDataFolder(), text);
}

// Adds one line to the error log. The first call of a run starts the file anew; later calls read
// it back and write it whole with the new line at the end.
void AppendScreenSaverError(const std::string& folder, const std::string& text)
{
    const bool first = !gErrorLogOpened.exchange(true);
    if (!folder.empty() && platform::MakeUserFolder(folder, "folder of the error list", "the error is not written")
                                   .state == platform::UserFolderResult::OtherOwners)
        return;
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "ScrError.txt";
    // A FIFO there would stop the screen saver for good, and a link would be written through.
    if (const std::string why = platform::DescribeWriteTarget(path); !why.empty()) {
        LogWarning(path + " is not written: " + why + "\n");
        return;
    }
    // The lines so far are kept only from a file of this name's own; the whole goes back
    // through the atomic writer.
    std::string lines;
    struct stat st = {};
    // lstat does not follow links, so a link never counts as a regular file here.
    if (!first && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        constexpr uint64_t kMaxLogBytes = 16u << 20;
        // A log that cannot be read back within 16 MiB is dropped and starts again with this line.
        if (platform::ReadRegularFile(path, lines, kMaxLogBytes) != platform::FileReadResult::Ok)
            lines.clear();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
    // A line looks like "text 14:05:09 123456": message, local time, tick count.
    lines += text + " " + clock + " " + std::to_string(unsigned(platform::GetTickCount())) + "\n";
    if (!platform::WriteFileAtomically(path, lines))
        LogWarning(path + " is not written: " + platform::LastWriteError(errno) + "\n");
}

} // namespace Fw
