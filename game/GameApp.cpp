#include "game/GameApp.h"

#include "game/GameFunctor.h"
#include "game/HiddenObjectGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/Menu.h"
#include "game/ui/Trailer.h"
#include "game/ui/WindowOrder.h"
#include "game/ui/ZoomScreenFrame.h"
#include "files/FileIndex.h"
#include "graphics/swtri/TriangleFillers.h"
#include "localisation/LocTable.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/UserFolders.h"
#include "sound/IniFile.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "studio/hxCallbacks.h"
#include "studio/hxManager.h"

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

namespace {

GameApp* gGameApp = nullptr;

struct MusicRowApp {
    const char* file;
    float volume;
    bool fade;
};
const MusicRowApp kMusicTracksApp[] = {
    {"music\\empty.ogg", 0.0f, false},          {"music\\intro1.ogg", 1.0f, true},
    {"music\\menu.ogg", 1.0f, false},           {"music\\train.ogg", 1.0f, false},
    {"music\\evil_near.ogg", 1.0f, false},      {"music\\paris.ogg", 1.0f, false},
    {"music\\hurry.ogg", 0.8f, true},           {"music\\intro2.ogg", 1.0f, true},
    {"music\\effect_used.ogg", 0.8f, true},     {"music\\train2.ogg", 1.0f, true},
    {"music\\evil_near2.ogg", 1.0f, false},     {"music\\paris.ogg", 0.4f, false},
    {"music\\hurry.ogg", 0.4f, true},           {"music\\danger_on_scene.ogg", 0.6f, true},
};

struct AmbienceRow {
    const char* file;
    float volume;
};
const AmbienceRow kAmbienceTracks[] = {
    {"sounds\\amb\\empty.ogg", 1.0f},
    {"sounds\\train\\poezd_passenger_07.ogg", 1.0f},
    {"sounds\\train\\poezd_outside_01.ogg", 0.6f},
    {"sounds\\train\\poezd_cabine_02.ogg", 1.0f},
    {"sounds\\amb\\town_ambience.ogg", 1.0f},
    {"sounds\\amb\\house1_ambience.ogg", 1.0f},
    {"sounds\\amb\\house2_ambience.ogg", 1.0f},
    {"sounds\\amb\\in_wood_barn_ambience.ogg", 1.0f},
    {"sounds\\amb\\wind_noise.ogg", 0.5f},
    {"sounds\\amb\\river.ogg", 0.5f},
    {"sounds\\amb\\house.ogg", 0.6f},
    {"sounds\\amb\\house_2.ogg", 0.6f},
    {"sounds\\amb\\snowstorm.ogg", 0.6f},
    {"sounds\\amb\\cave_ambient.ogg", 1.0f},
};

// Forgets a callback name only while it still refers to our functor.
void UnregisterOwn(const std::string& name, const ThxFunctorBase* functor)
{
    auto& map = hxRegisterCallback::GetCallbackMap();
    if (auto it = map.find(name); it != map.end() && it->second == functor)
        hxRegisterCallback::UnregisterCallback(name);
}

} // namespace

GameApp* GetGameApp()
{
    return gGameApp;
}

int GetGameState()
{
    return gGameApp ? gGameApp->State() : STATE_NONE;
}

THiddenObjectsListInterface* GetHiddenObjectsList()
{
    return gGameApp ? &gGameApp->ObjectsList() : nullptr;
}
THiddenObjectsListInterface* GetHiddenObjectsListPic()
{
    return gGameApp ? &gGameApp->PictureObjectsList() : nullptr;
}
TInventoryInterface* GetInventory()
{
    return gGameApp ? &gGameApp->Inventory() : nullptr;
}
TCursorInterface* GetGameCursor()
{
    return gGameApp ? &gGameApp->GameCursor() : nullptr;
}
THintInterface* GetHintManager()
{
    return gGameApp ? &gGameApp->HintManager() : nullptr;
}

std::vector<std::string> ReadDeveloperNames(const std::string& iniPath, const char* key)
{
    std::vector<std::string> names;
    std::istringstream list(GetIniString("Developer", key, "", iniPath));
    std::string name;
    while (std::getline(list, name, ',')) {
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            names.push_back(name.substr(first, last - first + 1));
    }
    return names;
}

GameApp::GameApp()
{
    gGameApp = this;
    productName = kProductName;
    // The menu reads the last player and the options from the saves' folder: the guard of
    // that folder is taken first (Init settles what it found).
    TakeInstanceGuard();

    m_pMenu = new TMenu();
    m_pMenu->m_options.LoadSettings();
    // The scene base asks the chooser itself, so every later choice (a new game, the
    // options, a loaded save) reaches the scenes without another install.
    m_previousDifficultyProvider = std::exchange(THiddenObjectGame::difficultyProvider, [this] { return GetDifficulty(); });

    CreateScenes();

    versionText = "1.0";
    title = LocGetCommon("Gravenmoor: Velmorath") + " " + LocGetCommon("Collector's Edition");
    registryKey.clear();

    m_bEditor = false;
    width = 1024;
    height = 768;
    wideLayouts = true;
    fillDesktop = true;

    m_pZoomFrame = new TZoomScreenFrame("screen\\zoomframe\\layout.xml", "global_zoom_frame_close_field2",
                                        "global_zoom_frame_close_button2", "global_zoom_frame2");
    m_pMiniZoomFrame = new TZoomScreenFrame("screen\\miniZoomFrame\\layout.xml", "global_minizoom_close_field",
                                            "global_minizoom_close_button", "global_minizoom_frame");
    m_pGuideZoomFrame = new TZoomScreenFrame("screen\\ZoomFrame3\\layout.xml", "GUIDE_ZOOM_FRAMECLOSE", "",
                                             "GUIDE_ZOOM_FRAME");
    m_pZoomFrame->SetEffects("screen\\zoomframe\\animations\\mouse_enter.xml",
                             "screen\\zoomframe\\animations\\mouse_leave.xml",
                             "screen\\Particles\\Tail_800x600\\800x600.xml");
    m_pZoomFrame->SetRect(195, 93, 635, 510);
    m_pMiniZoomFrame->SetEffects("screen\\minizoomframe\\animations\\mouse_enter.xml",
                                 "screen\\minizoomframe\\animations\\mouse_leave.xml",
                                 "screen\\Particles\\Tail_800x600\\500x500.xml");
    m_pMiniZoomFrame->SetRect(315, 134, 404, 404);

    vsyncStepping = true;
    m_iState = STATE_NONE;
    Fw::InitTriangleFillers();
    ResetSaveDocument();

    m_introSkip1.reset(MakeFunctor([this](hxCallbackArgs*) { OnIntro1Skip(); }));
    m_introSkip2.reset(MakeFunctor([this](hxCallbackArgs*) { OnIntro2Skip(); }));
    hxRegisterCallback::RegisterCallback("INTRO_SKIP_1", m_introSkip1.get());
    hxRegisterCallback::RegisterCallback("INTRO_SKIP_2", m_introSkip2.get());

    const std::string base = GetFileIndexBaseFolder();
    const std::string gameIni =
        base.empty() ? (platform::ProgramFolder() / "game.ini").string() : base + "game.ini";
    // The file's words: "CheatProfiles" get the cheat keys alone (the tester profiles),
    // "QuickSaveProfiles" the cheat keys and the F1 quick-save (the cheater profiles).
    m_testerNames = ReadDeveloperNames(gameIni, "CheatProfiles");
    m_cheaterNames = ReadDeveloperNames(gameIni, "QuickSaveProfiles");
}

GameApp::~GameApp()
{
    JoinLoadingWorker();
    delete m_pZoomFrame;
    delete m_pMiniZoomFrame;
    delete m_pGuideZoomFrame;
    m_pZoomFrame = m_pMiniZoomFrame = m_pGuideZoomFrame = nullptr;
    UnregisterOwn("INTRO_SKIP_1", m_introSkip1.get());
    UnregisterOwn("INTRO_SKIP_2", m_introSkip2.get());
    UnregisterOwn("MainMenuPlayClick", m_mainMenuPlayClick.get());
    UnregisterOwn("OnIntroSkipClick", m_introSkipClick.get());
    DestroyScenes();
    delete m_pSoundEffects;
    m_pSoundEffects = nullptr;
    m_pCurrentScreen = nullptr;
    THiddenObjectGame::difficultyProvider = std::move(m_previousDifficultyProvider);
    delete m_pMenu;
    m_pMenu = nullptr;
    if (gGameApp == this)
        gGameApp = nullptr;
}

void GameApp::InitGame(bool editor, int startScreen)
{
#if defined(__GLIBC__)
    // Pictures come and go scene by scene in every size. With the allocator's own moving
    // threshold, a freed large picture lifts it and later pictures land in the heap, whose
    // holes are never given back: resident memory grew chapter by chapter. A fixed threshold
    // keeps every large block mapped on its own and returned when freed.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    m_bEditor = editor;
    if (editor) {
        windowedSetting = true;
    } else {
        const std::string ini = m_pMenu->m_login.GetIniPath();
        windowedSetting = !ini.empty() && GetIniInt("Game", "Windowed", 0, ini) != 0;
    }
    m_iStartScreen = startScreen;
    test3D = true;
    Init();
    m_pMenu->m_options.LoadSettings();
    waitForVSync = true;

    m_mainMenuPlayClick.reset(MakeFunctor([this](hxCallbackArgs*) { SwitchState(STATE_SCREEN_02, false); }));
    m_introSkipClick.reset(MakeFunctor([](hxCallbackArgs*) {}));
    hxRegisterCallback::RegisterCallback("MainMenuPlayClick", m_mainMenuPlayClick.get());
    hxRegisterCallback::RegisterCallback("OnIntroSkipClick", m_introSkipClick.get());

    delete m_pSoundEffects;
    m_pSoundEffects = new TSoundEffects();
    m_pSoundEffects->BuildTable();

    if (!editor) {
        for (const MusicRowApp& row : kMusicTracksApp)
            musicTracks->AddMusicTrack(row.file, row.volume, row.fade);
        musicTracks->SelectMusicTrack(1);
        for (const AmbienceRow& row : kAmbienceTracks)
            ambienceTracks->AddAmbientTrack(row.file, row.volume);
        ambienceTracks->SelectAmbientTrack(1);
    }

    for (THiddenObjectGame* scene : m_scenes)
        if (TGameScreen* screen = SceneScreen(scene))
            screen->Init();
    for (TTrailer* trailer : {m_pTrailer1, m_pTrailer2, m_pTrailer3})
        if (trailer)
            trailer->Init();
    m_pMenu->Init();

    if (!editor)
        SetCustomCursorMode(customCursor);
}

void GameApp::StartGame()
{
    if (shutdownRequested || shuttingDown)
        return;
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    if (!m->FindWidgetIfAny("Screen"))
        m->CreateWidget("Screen", "Screen", nullptr, nullptr);
    m_hintManager.RegisterCallbacks();
    HookWidgetClearing();
    if (!m->IsEditorMode())
        SwitchState(STATE_INIT, false);
}

void GameApp::HookWidgetClearing()
{
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    // Clearing every widget ends the skip mode, forgets the item flights and closes every
    // window over the scene without animation: it is gone from the screen, and a flag left
    // set would hide the bar, the hint and the guide button with nothing there to close.
    m->clearWidgetsHook = [] {
        if (gGameApp) {
            gGameApp->HintManager().LeaveSkipMode();
            gGameApp->Inventory().ClearFlights();
            gGameApp->InGameMenu().ForgetWindows();
            gGameApp->FoundWindow().Forget();
            if (TZoomScreenFrame* guideFrame = gGameApp->GuideZoomFrame())
                guideFrame->CancelAnimation();
        }
    };
    // Every layout goes into its place in the one order of what is drawn and clicked.
    m->layoutOrder = [](const std::string& layout, bool holds) {
        if (const ui::LayoutBand* row = ui::FindLayoutBand(layout))
            return hxLayoutOrder{row->low, row->high};
        if (!holds)
            return hxLayoutOrder{};
        // A window held with no row (a modder's new one) still goes where holding windows go,
        // never under the HUD; its folder is named once a run, so that it gets its row.
        const std::string folder = layout.substr(0, layout.find_last_of("\\/") + 1);
        if (gGameApp && ui::ClassifyLayout(layout) == ui::LayoutClass::kUnclassified &&
            gGameApp->m_unclassifiedHeld.insert(folder).second)
            platform::LogWarning("The window " + layout + " holds the game, and its layout folder " + folder +
                                 " is not classified in the window order: it goes into the band of the windows "
                                 "that hold the game.\n");
        return hxLayoutOrder{ui::kZHolding, ui::kZHoldingTop};
    };
}

void GameApp::ResetSaveDocument()
{
    m_saveDoc.Clear();
    m_saveDoc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    m_saveDoc.LinkEndChild(new TiXmlElement("GameApp"));
    m_cursor.ResetKind();
    m_inventory.Reset();
    m_hintManager.Reset();
}

TiXmlElement* GameApp::GetSaveRootElement()
{
    return m_saveDoc.FirstChildElement("GameApp");
}

void GameApp::CreateScenes()
{
    m_bSSPresent = false;
    m_bMapPresent = false;
    DestroyScenes();
    for (const TSceneEntry& entry : GetSceneCatalogue()) {
        m_scenes.push_back(entry.create ? entry.create() : nullptr);
        m_sceneStates.push_back(entry.state);
    }
    m_pVoice = new TVoice();
    m_pTrailer1 = new TTrailer("screen\\Trailer1", STATE_SCREEN_01, 1, true, "");
    m_pTrailer2 = new TTrailer("screen\\Trailer2", STATE_MAIN_MENU, 2, true, "");
    m_pTrailer3 = new TTrailer("screen\\Trailer3", STATE_MAIN_MENU, 3, true, "");
    ResetJournalTasks();
    m_inventory.Clear();
    m_tutorialWindow.Enable();
}

void GameApp::DestroyScenes()
{
    // The current screen may be one of the scenes going away.
    if (m_pCurrentScreen && m_pCurrentScreen != static_cast<TGameScreen*>(m_pMenu))
        m_pCurrentScreen = nullptr;
    for (THiddenObjectGame*& scene : m_scenes) {
        delete scene;
        scene = nullptr;
    }
    m_scenes.clear();
    m_sceneStates.clear();
    for (TTrailer** trailer : {&m_pTrailer1, &m_pTrailer2, &m_pTrailer3}) {
        delete *trailer;
        *trailer = nullptr;
    }
    delete m_pVoice;
    m_pVoice = nullptr;
}

THiddenObjectGame* GameApp::GetScene(int state) const
{
    for (size_t i = 0; i < m_scenes.size(); ++i)
        if (m_sceneStates[i] == state)
            return m_scenes[i];
    return nullptr;
}

TTrailer* GameApp::TrailerOfState(int state) const
{
    switch (state) {
    case STATE_TRAILER1:
        return m_pTrailer1;
    case STATE_TRAILER2:
        return m_pTrailer2;
    case STATE_TRAILER3:
        return m_pTrailer3;
    default:
        return nullptr;
    }
}

void GameApp::ResetJournalTasks()
{
    m_journalTasks.assign(1, "task_empty");
}

namespace {

bool NameListed(const std::string& name, const std::vector<std::string>& names)
{
    return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::string GameApp::PlayerName() const
{
    return m_pMenu ? m_pMenu->GetPlayerName() : std::string();
}

bool GameApp::IsDeveloperProfile() const
{
    const std::string name = PlayerName();
    return NameListed(name, m_testerNames) || NameListed(name, m_cheaterNames);
}

bool GameApp::IsTesterProfile() const
{
    const std::string name = PlayerName();
    return NameListed(name, m_testerNames) && !NameListed(name, m_cheaterNames);
}

bool GameApp::IsCheaterProfile() const
{
    return NameListed(PlayerName(), m_cheaterNames);
}

void GameApp::SetDeveloperNames(std::vector<std::string> testers, std::vector<std::string> cheaters)
{
    m_testerNames = std::move(testers);
    m_cheaterNames = std::move(cheaters);
}

std::string GameApp::GetUserDataFolder() { return GameSavesFolder(); }

std::string GameSavesFolder()
{
    const std::filesystem::path folder = platform::UserDataFolder() / "Brenquist" / "Gravenmoor - Velmorath CE";
    // Another user's folder (a start as root with the user's HOME): the saves of this run are
    // kept apart from it, and go with the run.
    const platform::UserFolderResult made = platform::MakeUserFolder(folder);
    if (made.state != platform::UserFolderResult::OtherOwners)
        return folder.string() + "/";
    const std::filesystem::path runOnly = platform::RunOnlyFolder();
    platform::SayOtherOwners(folder, made, "saves folder",
                             runOnly.empty() ? "no save is kept" : "saves last this run only (in " + runOnly.string() + ")");
    if (!runOnly.empty())
        return runOnly.string() + "/";
    // Without a folder of the run's own the other user's saves are read but never written.
    platform::KeepNothingIn(folder, "no save is kept in the saves folder of another user (" + made.why + ")");
    return folder.string() + "/";
}
