#pragma once
// The game's one application object: it sets the framework up for the game, owns every
// game-wide manager, window and scene, and runs the state machine of screens.
#include "app/AppBase.h"
#include "game/GameCursor.h"
#include "game/GameScreen.h"
#include "game/GameStates.h"
#include "game/HiddenObjectsList.h"
#include "game/ui/Dialogs.h"
#include "game/ui/EffectsManager.h"
#include "game/ui/HintManager.h"
#include "game/ui/HintWindow.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/Inventory.h"
#include "game/ui/TutorialWindow.h"
#include "studio/hxWidget.h"

#include <tinyxml.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class TMenu;
class TTrailer;
class TVoice;
class TZoomScreenFrame;
class TSoundEffects;
class THiddenObjectGame;
class ThxFunctorBase;
struct hxCallbackArgs;

class GameApp : public Fw::AppBase {
public:
    // The name of the per-user data folder (demo files, "ScrError.txt").
    static constexpr const char* kProductName = "Gravenmoor Velmorath";
    GameApp();
    ~GameApp() override;

    // ---- framework operations the game replaces ----
    void StartGame() override;
    void OnFrame() override;
    void OnShutdown() override;
    void Shutdown() override;
    bool OnRawKeyDown(int vk, bool ctrl, bool alt) override;
    void Redraw(const Fw::Rect* clip) override;
    void SetStandardCursor(int id) override {}
    bool OnMouseDown(int x, int y, int button, int clicks) override;
    void OnMouseMove(int x, int y) override;
    bool OnMouseUp(int x, int y, int button, int clicks) override;
    // A window holds the game: a layer of the widget manager's modal stack is up (a layout
    // window the code opened holding, or a framework dialog).
    bool HoldingWindowUp() const;
    // Mouse input that reached the current screen's own handlers (its hot spots, its miss
    // clicks, its drags) while a window held the game: the input path keeps it from them, and
    // the play-through checks fail on any. `count` rises with each.
    struct ScreenInputUnderHold {
        long count = 0;
        std::string what;   // "press", "release", "move"
        std::string holder; // the layout that held the game, or "a framework dialog"
        int x = 0;
        int y = 0;
    };
    const ScreenInputUnderHold& ScreenInputWhileHeld() const { return m_screenInputUnderHold; }
    void OnMouseMessage(const Fw::QueuedMessage& message) override;
    // Losing the focus pauses the game (the fast menu in a scene) and gives back what hangs
    // at the cursor; regaining it re-reads the cursor setting and lets the clock run.
    void OnAppActivate(bool active) override;
    // Alt+Enter: the mode changes, the options' box follows and the profile keeps it.
    void ToggleFullScreen() override;
    void GetScreenTransform(float* x, float* y, float* scale, float* matrix, float* inverse) override;
    void GetScreenTransformAt(unsigned index, float* x, float* y, float* scale, float* matrixEntry,
                              float* inverseEntry) override;
    std::string GetUserDataFolder() override;

    // ---- the game's own ----
    void InitGame(bool editor, int startScreen);
    // Every clearing of the widgets closes the windows over the scene (the studio must be up).
    void HookWidgetClearing();
    void SwitchState(int state, bool noAutoSave);
    void AutoSave();
    void CreateScenes();
    void DestroyScenes();
    void ResetSaveDocument();
    TiXmlElement* GetSaveRootElement();

    // The scene object of a state, null when the state has none.
    THiddenObjectGame* GetScene(int state) const;
    // The scene objects in creation order.
    const std::vector<THiddenObjectGame*>& Scenes() const { return m_scenes; }
    // The progress (m_iCurState) of a state's scene, 0 when the state has none.
    int SceneState(int state) const;

    // Loading stage and intros.
    void StartLoading();
    void StartIntro1();
    void OnIntro1Done();
    void OnIntro2Done();
    void OnIntro1Skip();
    void OnIntro2Skip();
    // Waits for the loading worker (shut-down and tests).
    void JoinLoadingWorker();

    // Save game (GameAppSave.cpp).
    bool SaveGame(const std::string& path);
    bool LoadGame(const std::string& path);
    void ResetProgress();
    void ReadMainStoryProgress(bool& seFinished, bool& progressScr1, bool& progressScr7);
    int ReadCurrentChapter();
    int ComputeCurrentChapter();
    // Whether the last refused LoadGame moved a damaged save aside to "<name>.bad".
    bool LastLoadSetSaveAside() const { return m_bSaveSetAside; }
    // True while LoadGame runs: the profile save writes nothing then.
    bool IsLoadingSave() const { return m_bLoadingSave; }
    // Logs a failed save (errno `error`, `reason` in words) and tells the player, once until a
    // save succeeds again: in a message box, else in the game's own (SaveFailure.cpp).
    void ReportSaveFailure(const std::string& path, int error, const std::string& reason);
    // A screen the game cannot go on without no longer reads (its data changed under the
    // running game): said in a message box, else in the game's own, with the remedy; the game
    // ends at its OK. Said once.
    void ReportUnreadableScreen(const std::string& file);

    // Journal tasks and small services (GameServices.cpp).
    void ResetJournalTasks();
    bool HasJournalTask(const std::string& name) const;
    void AddJournalTask(const std::string& name);
    std::vector<std::string> GetVisibleJournalTasks() const;
    int GetDifficulty() const;
    void NotifyInventoryItemAdded(const std::string& name) {}
    bool IsTrainMoving() const;
    std::string GetCityBackgroundPath(const std::string& folder) const;
    std::string GetMapLayoutPath() const;
    void ShowRandomSecondSightHint();
    // A click finds a clickable widget up to 10 pixels away.
    Fw::Widget* GetWidgetAt(int x, int y, int* localX, int* localY) override;
    Fw::Widget* GetHoverWidgetAt(int x, int y, int* localX, int* localY) override;
    // An open zoom's picture covers the scene there: the hot spot under it takes no click.
    bool CoveredAt(Fw::Widget* hit, int x, int y) const;
    int GetFrameCount() const { return m_iFrameCount; }
    void RequestLocXmlReload() { m_bReloadLocXml = true; }
    void RequestLocIniReload() { m_bReloadLocIni = true; }

    // Developer profiles (names from the program folder's game.ini, see ReadDeveloperNames):
    // the cheat keys are the developer profiles', the F1 quick-save only the cheater profiles'.
    bool IsDeveloperProfile() const; // a tester or a cheater profile
    bool IsTesterProfile() const;    // listed under "CheatProfiles" and not a cheater profile
    bool IsCheaterProfile() const;   // listed under "QuickSaveProfiles"
    void SetDeveloperNames(std::vector<std::string> testers, std::vector<std::string> cheaters);

    // Called with the name of each step of OnFrame before it runs (diagnostics).
    std::function<void(const char* step)> frameProbe;
    // Called with the state each SwitchState call asks for (diagnostics).
    std::function<void(int state)> stateProbe;

    // ---- what the interface, the scenes and the tests reach ----
    TMenu* Menu() const { return m_pMenu; }
    TSoundEffects* SoundEffects() const { return m_pSoundEffects; }
    TVoice* Voice() const { return m_pVoice; }
    TGameScreen* CurrentScreen() const { return m_pCurrentScreen; }
    int State() const { return m_iState; }
    int StartScreen() const { return m_iStartScreen; }
    void SetStartScreen(int screen) { m_iStartScreen = screen; }
    bool IsEditor() const { return m_bEditor; }
    TGameCursor& GameCursor() { return m_cursor; }
    TInventory& Inventory() { return m_inventory; }
    THintManager& HintManager() { return m_hintManager; }
    THintWindow& HintWindow() { return m_hintWindow; }
    TInGameMenu& InGameMenu() { return m_inGameMenu; }
    TEffectsManager& Effects() { return m_effects; }
    THOFoundWindow& FoundWindow() { return m_foundWindow; }
    TTutorialWindow& TutorialWindow() { return m_tutorialWindow; }
    THiddenObjectsList& ObjectsList() { return m_hoList; }
    THiddenObjectsListPic& PictureObjectsList() { return m_hoListPic; }
    TZoomScreenFrame* ZoomFrame() const { return m_pZoomFrame; }
    TZoomScreenFrame* MiniZoomFrame() const { return m_pMiniZoomFrame; }
    TZoomScreenFrame* GuideZoomFrame() const { return m_pGuideZoomFrame; }
    TDlgYN& YesNoBox() { return m_dlgYesNo; }
    TDlgOK& OkBox() { return m_dlgOK; }
    bool HasLens() const { return m_bSSPresent; }
    bool HasMap() const { return m_bMapPresent; }
    // The player now owns (or, for a fresh chapter, no longer owns) the lens / the map.
    void SetHasLens(bool owned) { m_bSSPresent = owned; }
    void SetHasMap(bool owned) { m_bMapPresent = owned; }
    bool MainStoryFinished() const { return m_bSEFinished; }
    void SetMainStoryFinished(bool finished) { m_bSEFinished = finished; }
    int GuidePage() const { return m_iCurrentGuidePage; }
    void SetGuidePage(int page) { m_iCurrentGuidePage = page; }
    const std::vector<std::string>& JournalTasks() const { return m_journalTasks; }
    void SetJournalTasks(std::vector<std::string> tasks) { m_journalTasks = std::move(tasks); }
    // The player of a stand-alone cut-scene state (STATE_TRAILER1..3), null for another state.
    TTrailer* TrailerOfState(int state) const;
    // The loading stage: the folders it reads and how many of them are read.
    bool IsLoadingStage() const { return m_bLoading; }
    const std::vector<std::string>& LoadList() const { return m_loadList; }
    int LoadedCount() const { return m_iLoadedCount.load(); }
    void SetLoadedCount(int count) { m_iLoadedCount = count; }
    // The loading screen stays until a key or click once everything is read.
    bool IsWaitingForKey() const { return m_bWaitForKey; }
    void SetWaitForKey(bool wait) { m_bWaitForKey = wait; }
    bool Intro1Skipped() const { return m_bIntro1Skipped; }
    void SetFrameCount(int frame) { m_iFrameCount = frame; }
    bool ShowsDebugOutlines() const { return m_bShowDebugOutlines; }

private:
    ScreenInputUnderHold m_screenInputUnderHold;
    // The layout folders held with no row in the window order, each named once.
    std::set<std::string> m_unclassifiedHeld;
    // Notes input about to reach the screen's handlers when a window holds the game.
    void NoteScreenInput(const char* what, int x, int y);
    // Reached from outside only through the accessors above.
    TMenu* m_pMenu = nullptr;
    TVoice* m_pVoice = nullptr;
    bool m_bSSPresent = false;
    bool m_bMapPresent = false;
    int m_iState = STATE_NONE;
    TGameScreen* m_pCurrentScreen = nullptr;
    THiddenObjectsList m_hoList;
    TInventory m_inventory;
    TGameCursor m_cursor;
    THintManager m_hintManager;
    TInGameMenu m_inGameMenu;
    THintWindow m_hintWindow;
    THOFoundWindow m_foundWindow;
    TTutorialWindow m_tutorialWindow;
    TZoomScreenFrame* m_pZoomFrame = nullptr;
    TZoomScreenFrame* m_pMiniZoomFrame = nullptr;
    TSoundEffects* m_pSoundEffects = nullptr;

    void LoadingWorker();
    // Parts of OnFrame.
    void QuickSaveOnF1();
    void ReloadTextsOnRequest();
    void UpdateInterface();
    void DrawCurtainsOnTop(Fw::Graphics& g);
    void ShowLoadingProgress();
    // false when the animation is missing and the chain already moved on to next.
    bool StartLogo(const char* layout, const char* animation, int next);
    void SetState(int state);
    // The steps of SwitchState: leaving the current state, then starting the next one (false
    // when the change is complete already: a chain that went on, a cut-scene started).
    void LeaveState(int next);
    bool BeginState(int state);
    bool BeginLogo(int state);
    bool BeginIntro2();
    void Probe(const char* step)
    {
        if (frameProbe)
            frameProbe(step);
    }

    TTrailer* m_pTrailer1 = nullptr;
    TTrailer* m_pTrailer2 = nullptr;
    TTrailer* m_pTrailer3 = nullptr;
    int m_iStartScreen = 0;
    TDlgYN m_dlgYesNo;
    TDlgOK m_dlgOK;
    std::vector<std::string> m_loadList;
    std::atomic<int> m_iLoadedCount{0};
    bool m_bLoading = false;
    std::atomic<bool> m_bWaitForKey{false};
    int m_iFrameCount = 0;
    std::vector<std::string> m_journalTasks;
    bool m_bIntro1Skipped = false;
    THiddenObjectsListPic m_hoListPic;
    TEffectsManager m_effects;
    bool m_bSEFinished = false;
    bool m_bEditor = false;
    bool m_bShowDebugOutlines = false;
    int m_iCurrentGuidePage = 0;
    TiXmlDocument m_saveDoc;
    TZoomScreenFrame* m_pGuideZoomFrame = nullptr;
    std::atomic<bool> m_bReloadLocXml{false};
    std::atomic<bool> m_bReloadLocIni{false};
    float m_fLastQuickSaveTime = 0.0f;
    int m_iLastLoadEffectFrame = 0;
    TVideoPlayer m_videoPlayer;
    bool m_bIntro2Skipped = false;
    std::vector<THiddenObjectGame*> m_scenes;
    std::vector<int> m_sceneStates; // the catalogue state of each entry of m_scenes
    THiddenObjectsListDummy m_hoListDummy;
    std::thread m_loadingWorker;
    std::unique_ptr<ThxFunctorBase> m_introSkip1;
    std::unique_ptr<ThxFunctorBase> m_introSkip2;
    std::unique_ptr<ThxFunctorBase> m_mainMenuPlayClick;
    std::unique_ptr<ThxFunctorBase> m_introSkipClick;
    std::string PlayerName() const;

    std::vector<std::string> m_testerNames;
    std::vector<std::string> m_cheaterNames;
    bool m_bSaveSetAside = false;
    bool m_bLoadingSave = false;
    // The scene base's difficulty source before this game installed its own.
    std::function<int()> m_previousDifficultyProvider;
    bool m_bSaveFailureShown = false; // said for this run of failed saves
    bool m_bUnreadableScreenShown = false;
    void ShowSaveFailureInGame();
    void RaiseSaveFailureBox();
    // The game's own box's text, where the desktop's box did not show: held until its OK is
    // clicked, raised again whenever it is not up (a change of scene clears every window).
    std::string m_sSaveFailureToShow;
    bool SavesAtClose();
    bool m_bClosing = false;      // the window's close is under way (its save said, if it failed)
    bool m_bSavedAtClose = false; // its save was made (or tried) before the end
    bool m_bHooksNoted = false; // the hooks in place at the first frame are noted once
};

// The one application object, null before it is made and after it is gone.
GameApp* GetGameApp();
int GetGameState();

THiddenObjectsListInterface* GetHiddenObjectsList();
THiddenObjectsListInterface* GetHiddenObjectsListPic();
TInventoryInterface* GetInventory();
TCursorInterface* GetGameCursor();
THintInterface* GetHintManager();

// The player's saves folder with a trailing separator (what GameApp::GetUserDataFolder gives):
// <user data>/Brenquist/Gravenmoor - Velmorath CE/, made when missing; where it, or the folder
// it would be made in, is another user's, a folder of this run alone, said once.
std::string GameSavesFolder();

// IntToString and FloatToString come with the studio layer (studio/hxWidget.h).

// Reads the developer profile names of the program folder's game.ini: section "Developer",
// keys "CheatProfiles" (the tester profiles: cheat keys) and "QuickSaveProfiles" (the cheater
// profiles: cheat keys and the quick-save), each a comma-separated list; an ordinary install
// has none.
std::vector<std::string> ReadDeveloperNames(const std::string& iniPath, const char* key);
