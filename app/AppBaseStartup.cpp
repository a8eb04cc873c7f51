// Start-up, the run and shut-down of the application object.
#include "app/AppBase.h"

#include "app/Profiler.h"
#include "base/Utils.h"
#include "app/WidgetManager.h"
#include "files/PakInterface.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/SingleInstance.h"
#include "platform/window/WindowCodes.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEngine.h"

#include <chrono>
#include <filesystem>
#include <sys/syscall.h>
#include <unistd.h>

namespace Fw {

void ReportStartProblem(const std::string& text, bool screenSaver, const std::string& screenSaverFolder)
{
    // Through the log, so that a run that takes the game's lines (a play-through) has it too;
    // without a sink it is stderr's.
    platform::LogWarning("gravenmoor: " + text + "\n");
    if (screenSaver) {
        AppendScreenSaverError(screenSaverFolder, text);
        return;
    }
    // Without a window to show the box in, the line above is the whole message: the headless
    // back end's box is a log line that would say it a second time.
    if (std::string noWindow; platform::GetBackend() == platform::Backend::Headless ||
                              !platform::WindowBackendReady(noWindow))
        return;
    platform::WindowSystem::Current().MessageBox(nullptr, text, "Gravenmoor: Velmorath",
                                                 platform::MB_OK | platform::MB_ICONERROR);
}

namespace {

uint32_t CurrentThreadId()
{
    return uint32_t(syscall(SYS_gettid));
}

// The id of the message between instances, as a registered window message would give it.
uint32_t RegisterMessageName(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return 0xC000u + (hash % 0x4000u);
}

} // namespace

void AppBase::Init()
{
    // The crash handler and the DPI setting have no counterpart on this system.
    GetUserDataFolder();

    mainThreadId = CurrentThreadId();
    if (shuttingDown)
        return;

    // One game per user's saves, settled before any of their settings is read (reading the
    // registry marks a run as in progress). A screen saver runs beside the game.
    TakeInstanceGuard();
    if (singleInstance && !ScreenSaverAsked()) {
        if (instanceMutex->AlreadyExisted()) {
            NotifyRunningInstance();
        } else if (instanceMutex->Unguarded()) {
            ReportStartProblem("The game does not start: " + instanceMutex->WhyUnguarded() +
                               ". The guard is kept with the saves in " + instanceMutex->Folder() + " (from " +
                               platform::UserDataFolderSetting() +
                               "): make that folder writable and move aside what stands in the lock's place, or "
                               "name another folder for them with GV_USER_DATA_DIR or XDG_DATA_HOME.");
            ExitWithDisplayRestore(1);
            return;
        }
    }

    OnBeforeReadSettings();
    LoadRegistrySettings();

    // The shared data folder: <user data>/<vendor>/<product>/.
    std::filesystem::path dataFolder = platform::UserDataFolder();
    if (!vendorName.empty())
        dataFolder /= vendorName;
    if (!productName.empty())
        dataFolder /= productName;
    SetAppDataFolder(dataFolder.string()); // gains the native separator there
    if (!IsAbsolutePath(demoFileName))
        demoFileName = GetAppDataFolder() + demoFileName;

    if (!commandLineParsed)
        ParseCommandLine();
    if (wideLayouts)
        ApplyAspectRatio();
    if (screenSaverMode)
        singleInstance = false;

    if (!HandleChangeDirectory(startFolder)) {
        std::error_code ec;
        std::filesystem::current_path(startFolder, ec);
    }

    if (gPakInterface)
        gPakInterface->AddPakFile("main.pak"); // optional: loose files and group archives serve otherwise

    notifyMessage = RegisterMessageName("Notify" + productName);

    randomSeed = platform::GetTickCount();
    SeedRandomGenerator(randomSeed);

    if (playingDemo) {
        std::string error;
        if (!ReadDemoFile(&error)) {
            playingDemo = false;
            ShowFatalError(error);
            ExitWithDisplayRestore(0);
            return;
        }
    }
    platform::SRand(platform::GetTickCount());
    unicodeWindow = false;

    OnBeforeWindowCreated();
    widgetManager->Resize(Rect(0, 0, width, height), Rect(0, 0, width, height));
    CreateMainWindow();
    TakeFirstDemoDisplayEvent();

    if (auto* w = static_cast<platform::Window*>(hwnd))
        platform::WindowSystem::Current().SetForegroundWindow(w);
    SndShutdown();
    SndInit(hwnd);
    SetSfxVolume(sfxVolume);
    SetMusicVolume(musicVolume);
    if (screenSaverMode) {
        cursorKind = 11;
        OnSetCursor();
    }
    OnInitDone();
    initialized = true;
}

void AppBase::TakeInstanceGuard()
{
    if (instanceMutex)
        return;
    std::filesystem::path folder = GetUserDataFolder();
    if (folder.empty()) {
        folder = platform::UserDataFolder();
        if (!vendorName.empty())
            folder /= vendorName;
        if (!productName.empty())
            folder /= productName;
    }
    instanceMutex = new platform::SingleInstance(productName + "Mutex", folder);
}

void AppBase::NotifyRunningInstance()
{
    if (!singleInstance)
        return;
    if (instanceMutex)
        instanceMutex->Notify(0, 0);
    ExitWithDisplayRestore(0);
}

void AppBase::OnInstanceNotify(uintptr_t wparam, intptr_t lparam)
{
    if (wparam != 0)
        return;
    platform::WindowSystem& ws = platform::WindowSystem::Current();
    auto* w = static_cast<platform::Window*>(hwnd);
    if (!ws.IsWindow(w))
        return;
    if (w->IsMinimized())
        w->Show(platform::SW_RESTORE);
    ws.SetForegroundWindow(w);
}

void AppBase::Start()
{
    if (shuttingDown)
        return;
    if (!cursorThreadRunning) {
        cursorThreadRunning = true;
        cursorThread = std::thread([this] { CursorThreadProc(); });
    }
    if (useLoadingThread)
        StartLoadingThread();

    if (auto* w = static_cast<platform::Window*>(hwnd); platform::WindowSystem::Current().IsWindow(w)) {
        w->Show(platform::SW_SHOW);
        platform::WindowSystem::Current().SetForegroundWindow(w);
    }

    const uint32_t t0 = platform::GetTickCount();
    inMainLoop = true;
    lastInputTick = t0;
    lastTimerTick = t0;
    RunMainLoop();
    ProcessDeferredDeletes();
    inMainLoop = false;
    WaitForLoadingThread();

    const double seconds = double(platform::GetTickCount() - t0) / 1000.0;
    DebugOut("Seconds       = %g\r\n", seconds);
    DebugOut("Sleep Count   = %d\r\n", sleepCount);
    DebugOut("Update Count  = %d\r\n", updateCount);
    DebugOut("Draw Count    = %d\r\n", drawCount.load());
    DebugOut("Draw Time     = %d\r\n", totalDrawTime);
    DebugOut("Screen Blt    = %d\r\n", lastBlitMs);
    if (lastBlitMs + totalDrawTime > 0)
        DebugOut("Avg FPS       = %d\r\n", drawCount.load() * 1000 / (lastBlitMs + totalDrawTime));

    OnRunFinished();
    SaveRegistrySettings();
}

void AppBase::StartLoadingThread()
{
    if (loadingStarted)
        return;
    loadingThrottle = true;
    loadingStarted = true;
    loadingThread = std::thread([this] { LoadingThreadProc(); });
}

void AppBase::LoadingThreadProc()
{
    RunLoadingThread();
    DebugOut("Resource Loading Time: %d\r\n", int(platform::GetTickCount() - createdTick));
    loadingDone = true;
}

void AppBase::Shutdown()
{
    if (mainThreadId != 0 && CurrentThreadId() != mainThreadId) {
        shutdownRequested = true;
        return;
    }
    if (shuttingDown)
        return;
    leaveLoop = true;
    shuttingDown = true;
    OnShutdown();
    if (playingDemo) {
        SetMusicVolume(savedMusicVolume);
        SetSfxVolume(savedSfxVolume);
    }
    // The cursor thread sees shuttingDown within one of its 10 ms periods.
    while (cursorThreadRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (cursorThread.joinable() && cursorThread.get_id() != std::this_thread::get_id())
        cursorThread.join();
    if (auto* w = static_cast<platform::Window*>(hwnd); platform::WindowSystem::Current().IsWindow(w))
        w->Show(platform::SW_HIDE);
    if (saveSettingsAtShutdown)
        SaveRegistrySettings();
}

} // namespace Fw
