// Construction, destruction, volumes, localised default texts and the application
// services of the application object.
#include "app/AppBase.h"
#include "app/AppGraphicsServices.h"

#include "base/Utils.h"
#include "app/Widget.h"
#include "app/WidgetManager.h"
#include "files/J2kCodec.h"
#include "app/ResourceManager.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/SingleInstance.h"
#include "sound/SoundEngine.h"
#include "sound/TrackManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef GV_PRODUCT_VERSION
#define GV_PRODUCT_VERSION ""
#endif

extern char** environ;

namespace Fw {

AppBase* gAppBase = nullptr;
std::atomic<bool> idlePaused{false};
std::atomic<bool> displayLost{false};

namespace {

void DefaultExit(int code)
{
    std::exit(code);
}

std::atomic<ExitHandler> gExitHandler{&DefaultExit};

std::string ProgramFilePath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    return (platform::ProgramFolder() / exe.filename()).string();
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && CompareNoCase(text.substr(0, n).c_str(), prefix) == 0;
}

// Hands a web address to the desktop's opener without a shell. Headless runs have no
// desktop: the address is only logged.
bool LaunchUrl(const std::string& url)
{
    if (platform::GetBackend() == platform::Backend::Headless) {
        platform::OutputDebugString("OpenUrl: " + url + "\n");
        return true;
    }
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener returns quickly; reap it so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace

ExitHandler SetExitHandler(ExitHandler handler)
{
    return gExitHandler.exchange(handler ? handler : &DefaultExit);
}

void AppBase::ExitWithDisplayRestore(int code)
{
    // The desktop's display mode is never changed on this system (full screen is a
    // desktop-sized window), so there is no mode to restore.
    gExitHandler.load()(code);
    std::exit(code); // a handler that returns does not keep a fatal path alive
}

AppBase::AppBase()
{
    // 1. tables and containers
    for (int i = 0; i < 256; ++i) {
        identityTable[i] = uint8_t(i);
        saturateTable[i] = 255;
    }
    // 2. track managers: the music manager starts its timing thread at once
    musicTracks = new TrackManager(true);
    ambienceTracks = new TrackManager(false);
    // 3. the global application pointer; the display, images and fonts reach the
    // application through its graphics services from now on
    gAppBase = this;
    previousGraphicsServices = SetGraphicsServices(&ApplicationGraphicsServices());
    // the sound engine takes the current main window from the application; its clock is
    // the performance counter until the studio layer's game clock adds the game time
    SndSetHostHooks({nullptr, nullptr, [] { return gAppBase ? static_cast<void*>(gAppBase->hwnd) : nullptr; }});
    // 4. product version and start folder from the program file
    versionText = GetProductVersion(ProgramFilePath());
    startFolder = platform::ProgramFolder().string();
    // 5. defaults and ticks
    const uint32_t now = platform::GetTickCount();
    createdTick = now;
    lastPresentTick = now;
    nextDrawTick = now;
    SetLocalizedText(u"OK", "DIALOG_BUTTON_OK");
    SetLocalizedText(u"CANCEL", "DIALOG_BUTTON_CANCEL");
    SetLocalizedText(u"Update Check", "UPDATE_CHECK_TITLE");
    SetLocalizedText(u"Checking if there are any updates available for this product ...", "UPDATE_CHECK_BODY");
    SetLocalizedText(u"Up to Date", "UP_TO_DATE_TITLE");
    SetLocalizedText(u"There are no updates available for this product at this time.", "UP_TO_DATE_BODY");
    SetLocalizedText(u"New Version", "NEW_VERSION_TITLE");
    SetLocalizedText(u"There is an update available for this product.  Would you like to visit the web site "
                     u"to download it?",
                     "NEW_VERSION_BODY");
    demoFileName = demoPrefix + ".dmo";
    // 6. the widget manager and the resource manager
    widgetManager = new WidgetManager(this);
    resourceManager = new ResourceManager(this);
    // the JPEG-2000 codec library, for the image reader
    ImageLib::SetJ2KLibrary(ImageLib::J2kLoadLibrary("j2k-codec.dll"));
    // 7. this system reports no Tablet PC
}

AppBase::~AppBase()
{
    Shutdown();
    // Destroyed on another thread, Shutdown only raised the request: the threads that
    // watch the flag must still end before the object goes.
    shuttingDown = true;
    FreeDialogs();
    delete widgetManager;
    widgetManager = nullptr;
    delete resourceManager;
    resourceManager = nullptr;
    FreeDebugOverlay();
    FreeSharedImages();
    DestroyDisplay();
    soundManager = nullptr;
    DestroyMainWindow();
    while (loadingStarted && !loadingDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (loadingThread.joinable())
        loadingThread.join();
    if (cursorThread.joinable())
        cursorThread.join();
    handCursor = nullptr;
    draggingCursor = nullptr;
    if (gAppBase == this)
        gAppBase = nullptr;
    if (recordingDemo)
        WriteDemoFile();
    delete instanceMutex;
    instanceMutex = nullptr;
    musicTracks->Shutdown();
    delete musicTracks;
    musicTracks = nullptr;
    ambienceTracks->FreeTracks();
    delete ambienceTracks;
    ambienceTracks = nullptr;
    SndShutdown();
    SndCompactLists();
    if (&GetGraphicsServices() == &ApplicationGraphicsServices())
        SetGraphicsServices(previousGraphicsServices);
}

void AppBase::DialogButtonPress(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonPress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonPress(dialogId + 3000);
}

void AppBase::DialogButtonDepress(int dialogId, int buttonId)
{
    if (buttonId == 1000)
        ButtonDepress(dialogId + 2000);
    else if (buttonId == 1001)
        ButtonDepress(dialogId + 3000);
}

std::string AppBase::GetLocalizedText(const std::string& key, const std::string& fallback) const
{
    auto it = localizedTexts.find(key);
    if (it == localizedTexts.end())
        return fallback;
    return ToNarrowString(it->second);
}

void AppBase::SetLocalizedText(const std::u16string& text, const std::string& key)
{
    localizedTexts[key] = text;
}

void AppBase::Mute(bool automatic)
{
    ++muteCount;
    if (automatic)
        ++autoMuteCount;
    SetMusicVolume(musicVolume);
    SetSfxVolume(sfxVolume);
}

void AppBase::Unmute(bool automatic)
{
    if (muteCount > 0) {
        --muteCount;
        if (automatic && autoMuteCount > 0)
            --autoMuteCount;
    }
    // Keeps the automatic part within the total.
    autoMuteCount = std::min(autoMuteCount, muteCount);
    SetMusicVolume(musicVolume);
    SetSfxVolume(sfxVolume);
}

std::string AppBase::GetSessionInfoText()
{
    const uint32_t seconds = (platform::GetTickCount() - createdTick) / 1000;
    std::string text;
    text += "Product: " + productName + "\r\n";
    text += "Version: " + versionText + "\r\n";
    text += FormatString("Time Loaded: %02d:%02d:%02d\r\n", int(seconds / 3600), int(seconds / 60 % 60),
                         int(seconds % 60));
    text += std::string("Fullscreen: ") + (windowedSetting ? "No" : "Yes") + "\r\n";
    text += FormatString("Primary ThreadId: %X\r\n", unsigned(mainThreadId));
    return text;
}

void AppBase::GetScreenTransform(float* outX, float* outY, float* scale, float* matrix, float* inverse)
{
    if (outX)
        *outX = 0.0f;
    if (outY)
        *outY = 0.0f;
    if (scale)
        *scale = 1.0f;
    if (matrix)
        std::fill(matrix, matrix + 16, 0.0f);
    if (inverse)
        std::fill(inverse, inverse + 16, 0.0f);
}

void AppBase::GetScreenTransformAt(unsigned index, float* x, float* y, float* scale, float* matrixEntry,
                                   float* inverseEntry)
{
    float matrix[16] = {}, inverse[16] = {};
    GetScreenTransform(x, y, scale, matrixEntry ? matrix : nullptr, inverseEntry ? inverse : nullptr);
    if (matrixEntry)
        *matrixEntry = index < 16 ? matrix[index] : 0.0f;
    if (inverseEntry)
        *inverseEntry = index < 16 ? inverse[index] : 0.0f;
}

Widget* AppBase::GetWidgetAt(int px, int py, int* localX, int* localY)
{
    return widgetManager->GetWidgetAt(px, py, localX, localY);
}

Widget* AppBase::GetHoverWidgetAt(int px, int py, int* localX, int* localY)
{
    return widgetManager->GetWidgetAt(px, py, localX, localY);
}

// ---- application services ----

bool AppBase::OpenUrl(const std::string& url, bool shutdownAfter)
{
    if (urlOpenPending && pendingUrl == url)
        return true;
    shutdownAfterUrl = shutdownAfter;
    urlOpenPending = true;
    pendingUrl = url;
    urlOpenTick = platform::GetTickCount();
    // Only web pages are handed over; anything else could start an arbitrary program.
    const bool isWebPage = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
    if (isWebPage && LaunchUrl(url))
        return true;
    OnUrlOpenFailed(url);
    return false;
}

void AppBase::OnUrlOpenFailed(const std::string& url)
{
    urlOpenPending = false;
}

void AppBase::OnUrlOpened(const std::string& url)
{
    urlOpenPending = false;
    if (shutdownAfterUrl)
        Shutdown();
}

std::string AppBase::GetProductVersion(const std::string& path)
{
    // Only the program itself carries a version: it is embedded when the program is built.
    if (path.empty())
        return std::string();
    std::error_code ec;
    const std::string self = ProgramFilePath();
    if (!self.empty() && std::filesystem::equivalent(path, self, ec))
        return GV_PRODUCT_VERSION;
    return std::string();
}

double AppBase::GetLoadingProgress()
{
    if (gameStarted)
        return 1.0;
    const int total = loadingTaskTotal;
    if (!loadingStarted || total == 0)
        return 0.0;
    return std::min(1.0, double(loadingTasksDone) / double(total));
}

void AppBase::WaitForLoadingThread()
{
    // Waits for another thread, so in real time whatever clock the program runs on.
    while (loadingStarted && !loadingDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (loadingThread.joinable() && loadingThread.get_id() != std::this_thread::get_id())
        loadingThread.join();
}

void AppBase::ResetFrameTiming()
{
    lastTimeSample = platform::GetTickCount();
    timeAccumulator = 0.0;
}

bool AppBase::RestoreDesktopWindowsProc(WindowHandle hwnd, int mode)
{
    // Other programs' windows are left alone by this system's display changes.
    return true;
}

} // namespace Fw
