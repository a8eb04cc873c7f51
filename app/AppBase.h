#pragma once
// The framework's application object: exactly one per process, the base part of the
// game's application. It owns the window, the display, the widget manager, the resource
// manager, the track managers, the dialogs, the image registry, the deferred input queue
// and the timing state of the main loop. Members are public: the game and the other
// framework parts read and set them directly.
#include "app/Buffer.h"
#include "app/ButtonListener.h"
#include "app/DialogListener.h"
#include "graphics/Rect.h"
#include "graphics/SharedImageHandle.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
class SingleInstance;
}
class TrackManager;

namespace Fw {

class Widget;
class WidgetManager;
class Dialog;
class DDInterface;
class DDImage;
class MemoryImage;
class Image;
class ResourceManager;
class SharedImageHandle;
class GraphicsServices;

// Opaque handles of the window system; the window layer gives them their meaning.
using WindowHandle = void*;
using CursorHandle = void*;
using IconHandle = void*;
using BitmapHandle = void*;

// One deferred window message, appended at the tail and taken from the head.
struct QueuedMessage {
    WindowHandle hwnd = nullptr;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

// One entry of the shared-image table, keyed by (upper-case name, upper-case variant).
// Command events of the demo stream written outside the demo code (the pointer watch).
enum : int {
    kDemoMouseEntered = 7,
    kDemoMouseLeft = 8,
};

// Message box types and answers used by the framework.
enum : unsigned {
    kMbOk = 0x0,
    kMbIconError = 0x10,
};
enum : int {
    kIdOk = 1,
};

// Every fatal path of the framework ends the process through ExitWithDisplayRestore,
// which calls this handler. Tests install one that throws instead of ending the process.
using ExitHandler = void (*)(int code);
ExitHandler SetExitHandler(ExitHandler handler); // null restores the default (std::exit)

// Replaces the process command line that ParseCommandLine reads (the program entry on
// systems that hand it over in pieces, and tests). The text holds the program name first.
void SetProcessCommandLine(const std::string& text);

// Adds a line (the text, the clock time and the tick count) to "ScrError.txt" in `folder`
// (made when missing), the screen saver's place for what would be a message box; the first
// line of a run starts the file afresh. Nothing is written over what is not a file, and a
// link there is replaced, never written through.
void AppendScreenSaverError(const std::string& folder, const std::string& text);

// The one way a refused start is said: in the log ("gravenmoor: <text>", stderr without a
// sink) and in the desktop's message box where a window can show one; in screen-saver mode,
// which shows none, in "ScrError.txt" of `screenSaverFolder` instead.
void ReportStartProblem(const std::string& text, bool screenSaver = false, const std::string& screenSaverFolder = {});

class AppBase : public ButtonListener, public DialogListener {
public:
    AppBase();
    AppBase(const AppBase&) = delete;
    AppBase& operator=(const AppBase&) = delete;

    // ---- virtual operations, in slot order (after the listeners' operations) ----
    virtual bool RunTimedStep(bool allowSleep);
    virtual void UpdateManagers();
    virtual bool Update();
    virtual void UpdateFrac(float fraction);
    virtual void CreateMainWindow();
    virtual void OnSetCursor() {}
    virtual void CommitAllImages();
    virtual void DropImageDisplayCaches();
    virtual void DropAllImageCaches();
    virtual void StartGame() {}
    virtual void OnFrame() = 0;
    virtual BitmapHandle GetThumbnailBitmap() { return nullptr; }
    virtual ~AppBase();
    virtual void OnInitDone() {}
    virtual void OnShutdown() {}
    virtual void OnRunFinished() {}
    virtual void RunLoadingThread() {}
    virtual void SaveRegistrySettings();
    virtual void LoadRegistrySettings();
    virtual Dialog* NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                              const std::string& footer, int buttonMode);
    virtual void OnBeforeWindowCreated() {}
    virtual void BeginSystemPopup();
    virtual void EndSystemPopup();
    virtual int ShowMessageBoxWide(const std::u16string& text, const std::u16string& caption, unsigned type);
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type);
    // The same, but nullopt where no box could be shown (nobody has seen the text), for a
    // caller with a way of its own to say it.
    std::optional<int> TryShowMessageBox(const std::string& text, const std::string& caption, unsigned type);
    virtual void ShowFatalErrorWide(const std::u16string& text);
    virtual void ShowFatalError(const std::string& text);
    virtual void LogErrorToFile(const std::string& text);
    virtual void DeferWidgetDelete(Widget* widget);
    virtual void OnUrlOpenFailed(const std::string& url);
    virtual void OnUrlOpened(const std::string& url);
    virtual bool OpenUrl(const std::string& url, bool shutdownAfter = false);
    virtual std::string GetProductVersion(const std::string& path);
    virtual void HideApp();
    virtual std::string GetSessionInfoText();
    virtual void SpareHookA(int value) {}
    virtual void Shutdown();
    virtual void ParseCommandLine();
    virtual void ParseCommandLineText(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
    virtual void OnInstanceNotify(uintptr_t wparam, intptr_t lparam);
    virtual void NotifyRunningInstance();
    virtual void Start();
    virtual void Init();
    virtual void OnBeforeDisplayInit() {}
    virtual void OnAfterDisplayInit() {}
    virtual bool HandleChangeDirectory(const std::string& folder) { return false; }
    virtual void SpareHookB(int a, int b) {}
    virtual void SpareHookC(int value) {}
    virtual double SpareValue() { return 0.0; }
    virtual double GetMusicVolume() { return musicVolume; }
    virtual double GetSfxVolume() { return sfxVolume; }
    virtual bool IsMuted() { return muteCount > 0; }
    virtual void SetSoundVolume(double volume) { sfxVolume = volume; }
    virtual void SetMusicVolume(double volume) { musicVolume = volume; }
    virtual void SetSfxVolume(double volume) { sfxVolume = volume; }
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    virtual DDImage* CreateImageFromFile(const std::string& name, bool commit);
    virtual SharedImageHandle GetSharedImage(const std::string& name, const std::string& variant, bool* isNew);
    virtual void ChangeScreenMode(bool windowed, bool use3D, bool force);
    virtual void SetWindowedMode(bool windowed);
    virtual void ReapplyScreenMode();
    virtual void UseSecondarySurface(bool on);
    virtual Dialog* ShowDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialog(Dialog* dialog);
    virtual void AddDialogWithId(int id, Dialog* dialog);
    virtual bool KillDialog(Dialog* dialog);
    virtual bool KillDialogWithId(int id);
    virtual bool RemoveDialog(int id, bool removeWidget, bool deleteWidget);
    virtual int GetDialogCount();
    virtual void OnModalOpen() {}
    virtual void OnModalClose() {}
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual bool SwallowsSysChar(int ch);
    virtual void HandleDebugKey(int vk);
    virtual bool OnRawKeyDown(int vk, bool ctrl, bool alt) { return false; }
    virtual void OnWindowClose() {}
    virtual void OnNew3DTestResult() {}
    virtual std::string SpareText() { return std::string(); }
    virtual bool SparePredicate(int a, int b) { return false; }
    virtual bool DrawFrame();
    virtual void Redraw(const Rect* clip);
    virtual void OnBeforeReadSettings() {}
    virtual void RunMainLoop();
    virtual bool RunLoopStep(bool* updated = nullptr);
    virtual bool RunUntilUpdated();
    virtual bool AllowsRestoreFromIcon() { return !windowDisabled; }
    virtual void SetStandardCursor(int id);
    virtual IconHandle GetAppIcon() { return nullptr; }
    virtual bool OnMouseDown(int x, int y, int button, int clicks) { return false; }
    virtual bool OnMouseUp(int x, int y, int button, int clicks) { return false; }
    virtual void OnMouseMove(int x, int y) {}
    virtual void OnMouseMessage(const QueuedMessage& message) {}
    virtual void OnAppActivate(bool active) {}
    virtual void ToggleFullScreen();
    virtual void GetScreenTransform(float* x, float* y, float* scale, float* matrix, float* inverse);
    // The same with only entry `index` (0-15) of `matrix` and `inverse` (0 past them): what a
    // widget's every draw reads. An application whose transform has a cheaper way to its one
    // entry overrides it; this asks GetScreenTransform for the whole.
    virtual void GetScreenTransformAt(unsigned index, float* x, float* y, float* scale, float* matrixEntry,
                                      float* inverseEntry);
    virtual void OnNonClientHitTest() {}
    virtual void OnSystemCommand() {}
    virtual Widget* GetWidgetAt(int x, int y, int* localX, int* localY);
    // The widget the pointer hovers at a point (mouse enter and leave): the topmost one, unless
    // the application says a click there reaches nothing.
    virtual Widget* GetHoverWidgetAt(int x, int y, int* localX, int* localY);
    virtual std::string GetUserDataFolder() { return std::string(); }

    // ---- button listener: dialog buttons come back as the application's own ----
    void DialogButtonPress(int dialogId, int buttonId) override;
    void DialogButtonDepress(int dialogId, int buttonId) override;

    // ---- start-up and shut-down ----
    // Restores a changed desktop mode, then ends the process with the code.
    void ExitWithDisplayRestore(int code);
    // Largest number n of the files <prefix>n.dmo, 0 when none; with deleteOldest and at
    // least keep files, the one with the smallest number is deleted.
    static int FindLatestDemoNumber(const std::string& prefix, int keep, bool deleteOldest);
    // Takes the single-instance guard of the user's saves (GetUserDataFolder(), else the shared
    // data folder) once; a derived application calls it before it reads any of their files.
    void TakeInstanceGuard();
    // Whether "-screensaver" is on the command line, parsed or not yet (a screen saver runs
    // beside the game).
    bool ScreenSaverAsked() const;
    void StartLoadingThread();
    void LoadingThreadProc();
    void WaitForLoadingThread();
    // A path counts as absolute with a drive colon or a backslash as third character, or,
    // on this system, a leading slash.
    static bool IsAbsolutePath(const std::string& path);

    // ---- main loop ----
    void ProcessDeferredDeletes();
    // The developer overlay: refreshed before a frame is drawn, drawn onto the screen image
    // before it is presented.
    void RefreshDebugOverlay();
    void DrawDebugOverlay();
    void FreeDebugOverlay();
    void UpdateTimeAccumulator();
    void ResetFrameTiming();

    // The frame timer of RunTimedStep: the step length, the updates one step carries and
    // whether the loop steps with the display's refresh, then what the step does next.
    struct FrameTiming {
        bool vsync = false;
        double step = 0.0;       // ms of game time per step
        double multiplier = 1.0; // updates carried by one step
    };
    struct TimedAction {
        enum Kind { Update, CatchUp, Draw, Sleep, Wait } kind = Wait;
        int sleepMs = 0;
    };
    FrameTiming CurrentFrameTiming() const;
    TimedAction NextTimedAction(const FrameTiming& timing);
    TimedAction DrawOrWait(const FrameTiming& timing);
    // Fast-forwards a played demo to its jump target; true when the step ends there.
    bool RunDemoJump(const FrameTiming& timing);
    // Runs the extra updates that one step carries after its first, with the demo events
    // due in between.
    void RunCarriedUpdates(const FrameTiming& timing);
    void RunCatchUpUpdates(const FrameTiming& timing);
    // Updates at normal speed that keep coming too fast mean the vsync stepping is broken.
    void WatchUpdateRate(uint32_t now);
    // Gives the loading thread time; false when a sleep is due but not allowed.
    bool ThrottleForLoading(uint32_t stepStart, uint32_t slept, bool allowSleep);

    // ---- localised default texts ----
    std::string GetLocalizedText(const std::string& key, const std::string& fallback) const;
    void SetLocalizedText(const std::u16string& text, const std::string& key);

    // ---- window procedure and input queue ----
    intptr_t WindowProc(WindowHandle hwnd, uint32_t message, uintptr_t wparam, intptr_t lparam);
    // Takes the window messages waiting for the main window (non-blocking) and dispatches them.
    void PumpWindowMessages();
    bool ProcessDeferredMessage();
    void UpdateFocusState();
    void ClearKeyStates();
    bool ScreenSaverInputFilter();
    void CursorThreadProc();
    void CursorThreadLoop();
    void SetCursorByName(const std::string& name);
    void SetCustomCursorMode(bool on);
    void CopyToClipboard(const std::string& text);
    std::string GetClipboardText();

    // ---- window creation, screen modes and message boxes ----
    int InitDisplay();
    void Set3DAcceleration(bool on, bool reinit);
    void ApplyAspectRatio();
    void EnableDwmThumbnails(WindowHandle hwnd);
    void SendDwmThumbnail(int width, int height);
    void SendDwmLivePreview(WindowHandle hwnd);

    // ---- image registry and shared images ----
    void AddMemoryImage(MemoryImage* image);
    void RemoveMemoryImage(MemoryImage* image);
    bool LoadImageWithHitMask(const std::string& path, DDImage** image, void** hitMask);
    DDImage* CopyImageRect(const Rect& rect, Image* source);
    void CleanSharedImages();

    // ---- registry settings ----
    bool WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length);
    bool ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length);
    bool ReadRegistryBool(const std::string& name, bool* value);
    void DeleteRegistryValue(const std::string& name);

    // ---- demo recording and playback ----
    bool ReadDemoFile(std::string* error);
    void WriteDemoFile();
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncString(std::string& text);
    void DemoSyncBool(bool& value);
    void WriteDemoSync();
    bool ReadDemoEventHeader();
    void ProcessDemoPlayback();
    void RecordDemoLoadingDone();
    void SetRefreshRate(int hz);
    // Recording: the events of one queued window message, and a command event without payload.
    void RecordDemoMessage(const QueuedMessage& message);
    void RecordDemoCommand(int kind);
    // Playback: Init takes the display event recorded at the first display set-up.
    void TakeFirstDemoDisplayEvent();
    // A named position at the current update, kept in the file's marker block.
    void AddDemoMarker(const std::string& name);

    // ---- demo playback controls and developer keys ----
    void HandleDemoControlChar(int ch);
    void ToggleDemoSound();
    void ShowMarkerListDialog();
    void ShowJumpToTimeDialog();
    void ShowVideoStats();

    // ---- screenshots and the image dump ----
    void TakeScreenshot();
    void DumpImageList();

    // ---- application services ----
    static bool RestoreDesktopWindowsProc(WindowHandle hwnd, int mode);

    // ---- tear-down helpers of the destructor, each with the part that owns the object ----
    void DestroyMainWindow();
    void DestroyDisplay();
    void FreeDialogs();
    void FreeSharedImages();

    // ---- members, in declaration order ----
    uint32_t randomSeed = 0;
    std::string vendorName;
    std::string productName = "Product";
    std::string title = "FwApp";
    std::string registryKey;
    std::string startFolder;
    int noCatchUpMs = 0;
    int preferredX = -1;
    int preferredY = -1;
    int width = 640;
    int height = 480;
    int clientWidth = 0;
    int clientHeight = 0;
    int fullScreenBits = 32;
    double musicVolume = 0.85;
    double sfxVolume = 0.85;
    double savedMusicVolume = 0.0;
    double savedSfxVolume = 0.0;
    bool commandLineParsed = false;
    bool allow8BitChars = true;
    platform::SingleInstance* instanceMutex = nullptr;
    bool singleInstance = true;
    uint32_t notifyMessage = 0;
    uint8_t identityTable[256];
    uint8_t saturateTable[256];
    WidgetManager* widgetManager = nullptr;
    std::map<int, Dialog*> dialogMap;
    std::list<Dialog*> dialogList;
    uint32_t mainThreadId = 0;
    bool hidden = false;
    std::atomic<bool> shuttingDown{false};
    bool leaveLoop = false;
    bool windowedSetting = false;
    bool isWindowed = true;
    bool desktopModeSwitch = false;
    bool forcedFullScreen = false;
    bool forcedWindowed = false;
    bool initialized = false;
    uint32_t createdTick = 0;
    WindowHandle hwnd = nullptr;
    bool screenSaverMode = false;
    bool allowMonitorPowerOff = true;
    std::deque<QueuedMessage> messageQueue;
    bool systemPopupShown = false;
    bool notTabletPc = true;
    bool isTabletPc = false;
    DDInterface* display = nullptr;
    bool useSecondarySurface = false;
    bool saveSettingsAtShutdown = false;
    std::string versionText;
    bool urlOpenPending = false;
    bool shutdownAfterUrl = false;
    std::string pendingUrl;
    uint32_t urlOpenTick = 0;
    uint32_t lastTimerTick = 0;
    uint32_t activeSinceTick = 0;
    int muteCount = 0;
    int autoMuteCount = 0;
    bool demoJumpMuted = false;
    bool autoMute = true;
    std::set<MemoryImage*> memoryImages;
    std::map<std::pair<std::string, std::string>, SharedImage> sharedImages;
    bool sharedImagesDirty = false;
    GraphicsServices* previousGraphicsServices = nullptr; // installed before this object's
    int updatesInRow = 0;
    int frameTimeMs = 10;
    bool drawing = false;
    bool lastDrawSkipped = false;
    bool updatedSinceDraw = true;
    double updateRemainder = 0.0;
    double timeAccumulator = 0.0;
    uint32_t lastTimeSample = 0;
    uint32_t lastInputTick = 0;
    int sleepCount = 0;
    std::atomic<int> drawCount{0};
    int updateCount = 0;
    int loopPhase = 0;
    int loopDepth = 0;
    double speedFactor = 1.0;
    bool demoPaused = false;
    int demoJumpTarget = 0;
    bool demoFastForward = false;
    bool demoStepDraw = false;
    uint32_t lastPresentTick = 0;
    uint32_t nextDrawTick = 0;
    int stepMode = 0;
    int cursorKind = 0;
    void* soundManager = nullptr; // the resource manager's sound interface; none is made yet
    CursorHandle handCursor = nullptr;
    CursorHandle draggingCursor = nullptr;
    std::list<std::pair<int, Widget*>> deferredDeletes;
    std::atomic<bool> mouseInWindow{false};
    bool inMainLoop = false;
    bool active = true;
    bool minimized = false;
    bool minimizedNow = false;
    bool windowDisabled = false;
    bool hasFocus = true;
    int totalDrawTime = 0;
    bool showDebugOverlay = false;
    int debugOverlayMode = 0;
    int lastBlitMs = 0;
    bool useLoadingThread = true;
    std::atomic<bool> loadingStarted{false};
    std::atomic<bool> loadingDone{false};
    bool gameStarted = false;
    bool loadingThrottle = false;
    std::atomic<bool> shutdownRequested{false};
    std::atomic<bool> cursorThreadRunning{false};
    bool customCursor = true;
    bool forceRedraw = false;
    bool previousRunEnded = true;
    bool unicodeWindow = false;
    std::atomic<int> loadingTasksDone{0};
    std::atomic<int> loadingTaskTotal{0};
    bool recordingDemo = false;
    std::atomic<bool> playingDemo{false};
    bool closedByWindow = false;
    std::string demoPrefix = "fwapp";
    std::string demoFileName;
    Buffer demoBuffer;
    int demoLength = 0;
    int demoMouseX = 0;
    int demoMouseY = 0;
    int demoNextUpdate = 0;
    bool demoHeaderPending = true;
    bool demoEventIsInput = false;
    int demoEventKind = 0;
    int demoEventCount = 0;
    int demoEventStart = 0;
    bool demoLoadingDone = false;
    std::list<std::pair<std::string, int>> demoMarkers;
    bool hasMaximizeBox = false;
    bool ctrlDown = false;
    bool altDown = false;
    int refreshRate = 100;
    bool vsyncStepping = false;
    bool vsyncSteppingFailed = false;
    int fastSecondStrikes = 0;
    uint32_t fastSecondCheckTick = 0;
    int fastSecondUpdates = 0;
    bool waitForVSync = false;
    bool windowedVSyncBySleep = true;
    bool test3D = false;
    bool force3DTest = false;
    int minVideoMemory3D = 6;
    int recVideoMemory3D = 14;
    bool fillDesktop = false;
    bool wideLayouts = false;
    bool switch16x9 = false;
    bool switch16x10 = false;
    bool switch4x3 = false;
    std::map<std::string, std::u16string> localizedTexts;
    ResourceManager* resourceManager = nullptr;
    TrackManager* musicTracks = nullptr;
    TrackManager* ambienceTracks = nullptr;

    // ---- private state of the loop and the threads ----
    std::thread loadingThread;
    std::thread cursorThread;
    bool timeSampled = false;        // UpdateTimeAccumulator has taken its first sample
    uint32_t demoLastShownTick = 0;  // demo catch-up's once-a-second frame
    MemoryImage* overlayImage = nullptr;  // frames per second or mouse position, owned
    MemoryImage* demoTimeImage = nullptr; // time left of a played demo, owned
    int overlayFrames = 0;
    int64_t overlayStopwatchStart = 0;
    bool overlayReset = false;            // F3 restarts the frame count
    uint32_t demoTimeWriteTick = 0;
    bool demoLastShownTaken = false;

    // ---- window state shared with the cursor thread ----
    std::atomic<int> windowClientX{0}; // screen position of the main window's client origin
    std::atomic<int> windowClientY{0};
    std::atomic<int> cursorThreadX{-1}; // pointer in client coordinates, as the cursor thread last saw it
    std::atomic<int> cursorThreadY{-1};
};

// The one application object, set by its constructor and cleared by its destructor.
extern AppBase* gAppBase;

// The loop's idle pause and the lost display; the display code reads them too.
extern std::atomic<bool> idlePaused;
extern std::atomic<bool> displayLost;

} // namespace Fw
