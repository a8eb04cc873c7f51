// The window side of the application object: window creation, the message pump and the
// input queue, message boxes, screen modes and presentation. Until the window layer is
// built on the back ends this is the headless behaviour: no window exists, message boxes
// are logged and answered with their default, and nothing is presented.
#include "app/AppBase.h"

#include "app/Utils.h"
#include "app/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace Fw {

void AppBase::CreateMainWindow()
{
    std::lock_guard<std::recursive_mutex> timing(MusicTimingLock());
    if (hwnd) {
        SndReleaseDevice();
        DestroyMainWindow();
    }
    const bool framed = playingDemo || (windowedSetting && !desktopModeSwitch);
    clientWidth = width;
    clientHeight = height;
    isWindowed = framed;
    minimizedNow = false;
}

void AppBase::DestroyMainWindow()
{
    hwnd = nullptr;
}

void AppBase::DestroyDisplay()
{
    display = nullptr;
}

int AppBase::InitDisplay()
{
    OnBeforeDisplayInit();
    DropImageDisplayCaches();
    OnAfterDisplayInit();
    return 0;
}

void AppBase::Redraw(const Rect* clip)
{
    if (!active)
        platform::Sleep(100);
    if (drawing || shuttingDown || idlePaused)
        return;
    // Presentation goes through the display, which the window creates; without one there
    // is nothing to present and nothing that can be lost.
}

void AppBase::PumpWindowMessages()
{
    // Messages of a second instance arrive through the single-instance guard.
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    while (!shuttingDown && instanceMutex && instanceMutex->Poll(&wparam, &lparam))
        OnInstanceNotify(wparam, intptr_t(lparam));
}

bool AppBase::ProcessDeferredMessage()
{
    if (messageQueue.empty())
        return false;
    // Routing of the queued input comes with the window procedure.
    messageQueue.pop_front();
    return !messageQueue.empty();
}

intptr_t AppBase::WindowProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    return 0;
}

void AppBase::UpdateFocusState()
{
    const bool focus = active && !minimized;
    if (focus == hasFocus)
        return;
    hasFocus = focus;
    if (focus)
        OnFocusGained();
    else
        OnFocusLost();
}

void AppBase::ClearKeyStates()
{
    for (bool& down : widgetManager->keyDown)
        down = false;
    ctrlDown = false;
    altDown = false;
}

bool AppBase::SwallowsSysChar(int ch)
{
    return ch == 13 || ch == 'r' || ch == 'R';
}

void AppBase::HandleDebugKey(int vk) {}

bool AppBase::ScreenSaverInputFilter()
{
    return false;
}

void AppBase::CursorThreadProc()
{
    CursorThreadLoop();
    cursorThreadRunning = false;
}

void AppBase::CursorThreadLoop()
{
    // Moves the display's software cursor every 10 ms; there is no display yet. Real time:
    // the thread must not move a test's fake clock.
    while (!shuttingDown)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void AppBase::SetStandardCursor(int id) {}
void AppBase::SetCursorByName(const std::string& name) {}

void AppBase::SetCustomCursorMode(bool on)
{
    customCursor = on;
}

void AppBase::CopyToClipboard(const std::string& text) {}

std::string AppBase::GetClipboardText()
{
    return std::string();
}

void AppBase::HideApp()
{
    SetMusicVolume(0.0);
    hidden = true;
    OnSetCursor();
}

void AppBase::ChangeScreenMode(bool windowed, bool use3D, bool force)
{
    if (forcedFullScreen)
        windowed = false;
    if (windowed == windowedSetting && !force) {
        Set3DAcceleration(use3D, true);
        return;
    }
    windowedSetting = windowed;
    CreateMainWindow();
}

void AppBase::SetWindowedMode(bool windowed)
{
    if (display)
        ChangeScreenMode(windowed, false, false);
}

void AppBase::ReapplyScreenMode()
{
    ChangeScreenMode(windowedSetting, false, true);
}

void AppBase::ToggleFullScreen()
{
    SetWindowedMode(!windowedSetting);
    ClearKeyStates();
}

void AppBase::Set3DAcceleration(bool on, bool reinit) {}

void AppBase::UseSecondarySurface(bool on)
{
    useSecondarySurface = on;
}

void AppBase::ApplyAspectRatio() {}
void AppBase::EnableDwmThumbnails(WindowHandle window) {}
void AppBase::SendDwmThumbnail(int thumbWidth, int thumbHeight) {}
void AppBase::SendDwmLivePreview(WindowHandle window) {}

void AppBase::BeginSystemPopup()
{
    systemPopupShown = true;
}

void AppBase::EndSystemPopup()
{
    systemPopupShown = false;
    ResetFrameTiming();
}

int AppBase::ShowMessageBox(const std::string& text, const std::string& caption, unsigned type)
{
    if (screenSaverMode) {
        LogErrorToFile(text);
        return kIdOk;
    }
    BeginSystemPopup();
    platform::OutputDebugString("MessageBox [" + caption + "]: " + text + "\n");
    EndSystemPopup();
    return kIdOk;
}

int AppBase::ShowMessageBoxWide(const std::u16string& text, const std::u16string& caption, unsigned type)
{
    return ShowMessageBox(ToNarrowString(text), ToNarrowString(caption), type);
}

void AppBase::ShowFatalError(const std::string& text)
{
    ShowMessageBox(text, GetLocalizedText("FATAL_ERROR", "FATAL ERROR"), kMbOk | kMbIconError);
}

void AppBase::ShowFatalErrorWide(const std::u16string& text)
{
    ShowFatalError(ToNarrowString(text));
}

void AppBase::LogErrorToFile(const std::string& text)
{
    const std::string path = GetAppDataFolder() + "ScrError.txt";
    if (std::FILE* f = std::fopen(path.c_str(), "ab")) {
        std::fputs(text.c_str(), f);
        std::fputs("\r\n", f);
        std::fclose(f);
    }
}

} // namespace Fw
