// The per-frame work, the developer keys, the loading stage, the intros and the input
// that GameApp handles itself.
#include "base/Utils.h"
#include "app/ModalFlags.h"
#include "app/WidgetManager.h"
#include "files/FileIndex.h"
#include "files/GrpFile.h"
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/SaveGame.h"
#include "game/GameFunctor.h"
#include "game/GameHooks.h"
#include "game/GameStart.h"
#include "game/HiddenObjectGame.h"
#include "game/ui/Menu.h"
#include "game/ui/Trailer.h"
#include "game/ui/UiCommon.h"
#include "game/ui/ZoomScreenFrame.h"
#include "graphics/Graphics.h"
#include "localisation/LocTable.h"
#include "localisation/LocWorkbook.h"
#include "platform/window/WindowSystem.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "studio/hxGameClock.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"
#include "studio/hxScreen.h"
#include "studio/hxXml.h"

#include <ctime>
#include <set>

namespace {

// These paths are used both to start and to stop or close the same item, so a layout or animation
// is always addressed by the string it was started with.
constexpr const char* kLoadingLayout = "screen\\loading\\layout.xml";
constexpr const char* kLoadingEffect = "screen\\loading\\effect.xml";
constexpr const char* kIntro1Layout = "screen\\Intro1\\layout.xml";
constexpr const char* kIntro1Animation = "screen\\Intro1\\animation.xml";
constexpr const char* kIntro2AnimationFrame = "screen\\Intro2\\animation.xml";
constexpr const char* kFadeOutFrame = "screen\\fadeinfadeout\\fadeout_animation.xml";
constexpr int kVkTab = 9;
constexpr int kVkSpace = 32;
constexpr int kVkH = 72;
constexpr int kVkS = 83;
constexpr int kVkF1 = 0x70;

void SetWidgetProperty(const char* widget, const char* property, const std::string& value)
{
    ui::Set(ui::Find(widget), property, value);
}

// Gives a stage an empty screen. The cursor is loaded again after the clearing, then its kind is
// applied, and the callers load their own layout only after this returns.
void ClearWidgetsAndCursor(TGameCursor& cursor)
{
    if (hxManager* m = hxManager::Get())
        m->ClearWidgets();
    cursor.LoadLayout();
    cursor.ApplyKind();
}

} // namespace

// Runs one frame in a fixed order: requests and boxes first, then messages, animations and the
// current screen, then the interface that lies over it. The loading stage comes last because its
// end clears the widgets and starts the intro. OnAppActivate also calls this directly, twice in a
// row, so a pass must not rely on real time having gone by since the last one.
void GameApp::OnFrame()
{
    if (!m_bHooksNoted) {
        m_bHooksNoted = true;
        if (GameHooksWantedAtFirstFrame())
            NoteGameHooksAtFirstFrame();
    }
    Probe("quicksave");
    QuickSaveOnF1();

    Probe("reload");
    ReloadTextsOnRequest();

    Probe("count");
    // Delays counted in frames rest on this number. When the focus is lost with an item at the
    // cursor, OnAppActivate runs a pass, adds 10 and runs another: from 100 the count goes to 101,
    // 111 and 112, which lets the drop check fall due at once.
    ++m_iFrameCount;

    Probe("trim");
    if (gResourceCache)
        gResourceCache->TrimCache();

    Probe("boxes");
    // Comes before the two boxes' updates, so a box raised here is updated in the same frame.
    ShowSaveFailureInGame();
    m_dlgYesNo.Update();
    m_dlgOK.Update();

    Probe("menu-dialogs");
    if (m_pMenu)
        m_pMenu->UpdateDialogs();

    Probe("found-window");
    m_foundWindow.Update();

    Probe("frame-message");
    if (hxManager* m = hxManager::Get()) {
        hxMessageWriter frame(kMsgFrame);
        m->SendMessage(frame.Get(), kBusAll, nullptr);
    }

    Probe("animations");
    GameAnim::UpdateAll();

    Probe("video");
    m_videoPlayer.Update();

    Probe("screen");
    if (m_pCurrentScreen)
        m_pCurrentScreen->Update();

    Probe("menu");
    if (m_pMenu)
        m_pMenu->Update();

    UpdateInterface();

    Probe("holding-window");
    // Done after the menu, the screen and the interface have updated, so that windows they opened
    // or closed in this frame are taken into account.
    if (hxManager* m = hxManager::Get())
        m->RefreshHoldingWindow();

    Probe("pause");
    // The pause is applied again in each frame while the fast menu or the options hold it, so a
    // Resume from elsewhere does not last beyond the next pass.
    if (m_inGameMenu.m_bFastMenuShown || m_inGameMenu.m_bOptionsHoldPause)
        hxGameClock::Pause();

    Probe("loading");
    if (m_bLoading)
        ShowLoadingProgress();
}

void GameApp::QuickSaveOnF1()
{
    // The key's state is polled here rather than taken from a key message, so a held F1 comes
    // through on every frame. States below the first scene and a holding window rule the save out.
    if (m_iState < STATE_SCREEN_01 || !platform::WindowSystem::Current().KeyDown(kVkF1) || HoldingWindowUp())
        return;
    const float now = float(GetGameTime());
    // Limits a held key to one save in a little over a second: after a save at 12.0 the next needs
    // a time above 13.0. The time is noted before SaveGame runs, so a failed save also waits
    // before the next try.
    if (now > m_fLastQuickSaveTime + 1.0f && IsCheaterProfile()) {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        m_fLastQuickSaveTime = now;
        SaveGame(GetUserDataFolder() + QuickSaveFileName(local));
    }
}

// Gathers the requests noted by the resource cache and those made through RequestLocXmlReload and
// RequestLocIniReload into the same two flags, then serves each flag once.
void GameApp::ReloadTextsOnRequest()
{
    if (gResourceCache) {
        if (gResourceCache->TakeLocXmlReloadRequest())
            m_bReloadLocXml = true;
        if (gResourceCache->TakeLocIniReloadRequest())
            m_bReloadLocIni = true;
    }
    // The exchange reads and clears the flag in one step, before the reload. A request that
    // arrives from another thread during the reload sets it again and is served in the next frame.
    if (m_bReloadLocXml.exchange(false)) {
        GrpRegisterLooseFile("loc.xml");
        LocReloadWorkbook(GetFileIndexBaseFolder() + "loc.xml");
    }
    if (m_bReloadLocIni.exchange(false))
        LocReloadIni(GetFileIndexBaseFolder() + "loc.ini");
}

void GameApp::UpdateInterface()
{
    Probe("interface");
    m_inGameMenu.Update();
    m_inventory.Update();
    // The cursor is placed before a pending drop is resolved. The drop check itself was scheduled
    // by OnMouseDown.
    m_cursor.Place();
    m_cursor.ResolvePendingDrop();
    m_tutorialWindow.Update();
    m_hintWindow.Update();

    Probe("zoom-clips");
    // The bar counts as up only when its panel is shown and the HUD is not hidden. Both zoom
    // frames follow it first and then have their clip worked out.
    const bool barUp = m_inventory.IsPanelShown() && !m_inventory.IsHudHidden();
    for (TZoomScreenFrame* frame : {m_pMiniZoomFrame, m_pZoomFrame})
        if (frame) {
            frame->FollowBar(barUp);
            frame->UpdateLayerClip();
        }

    Probe("trailer");
    if (TTrailer* trailer = TrailerOfState(m_iState))
        trailer->Update();
}

// Shows how far the worker is and moves on to the first intro when every folder is read and no key
// is awaited. With an empty list the worker never asks for a key, so the first call goes straight
// on.
void GameApp::ShowLoadingProgress()
{
    const int count = int(m_loadList.size());
    const int loaded = m_iLoadedCount.load();
    if (loaded < count || m_bWaitForKey) {
        // With 5 of 20 folders read, progress is 0.25: the text says 25% and the bar is 95 of its
        // 380 wide. The test on count avoids a division by zero.
        const float progress = count > 0 ? float(loaded) / float(count) : 0.0f;
        SetWidgetProperty("LOADING_TEXT", "Text", Fw::FormatString("Loading: %d%%", int(progress * 100.0f)));
        SetWidgetProperty("LOADING_progress", "Width", FloatToString(progress * 380.0f));
        SetWidgetProperty("LOADING_PRESSKEY", "Visible", m_bWaitForKey ? "1" : "0");
    } else {
        if (hxManager* m = hxManager::Get())
            m->CloseLayout(kLoadingLayout);
        // Cleared before the intro starts, so that OnFrame does not come back here. The join then
        // only collects a worker that has counted its last folder.
        m_bLoading = false;
        JoinLoadingWorker();
        StartIntro1();
    }
    const int frame = int(GameAnim::CurrentFrame(kLoadingEffect));
    // Plays the sound on the frame that crosses 90, even when 90 itself is skipped: 88 then 91
    // plays it, 91 then 92 does not. Once the animation's frame falls below 90 again, the next
    // crossing plays it anew.
    if (frame >= 90 && m_iLastLoadEffectFrame < 90 && m_pSoundEffects)
        m_pSoundEffects->PlaySound("SE_x0_mystichit", false);
    m_iLastLoadEffectFrame = frame;
}

bool GameApp::OnRawKeyDown(int vk, bool ctrl, bool alt)
{
    if (hxManager* m = hxManager::Get()) {
        hxMessageWriter key(kMsgKeyPressed);
        key.Put(vk).PutByte(ctrl).PutByte(alt);
        if (HoldingWindowUp()) {
            // A window that holds the game takes the keys alone (a framework dialog on top
            // takes them through its own focus).
            const std::string top = m->TopHoldingLayout();
            // The names are copied before any message goes out, because a handler may close the
            // window and so change the widget set being walked. With a framework dialog on top the
            // list stays empty and nothing is sent.
            std::vector<std::string> names;
            if (hxWidgetSet* holding = top.empty() ? nullptr : m->GetLayout(top))
                for (hxWidget* w : *holding)
                    names.push_back(w->GetNameRef());
            for (const std::string& name : names)
                m->SendMessage(key.Get(), kBusNamed, name.c_str());
            return false;
        }
        m->SendMessage(key.Get(), kBusAll, nullptr);
    }
    // Reached only when no window holds the game, as the branch above returns. The cheats also
    // need a current screen, and the main menu is left out.
    if (IsDeveloperProfile() && m_pCurrentScreen && m_iState != STATE_MAIN_MENU) {
        switch (vk) {
        case kVkTab:
            m_bShowDebugOutlines = !m_bShowDebugOutlines;
            break;
        case kVkSpace:
            m_pCurrentScreen->CheatComplete();
            break;
        case kVkH:
            m_hintManager.ForceHint();
            break;
        case kVkS:
            m_hintManager.ForceSkip();
            break;
        default:
            break;
        }
    }
    return false;
}

// ---- loading stage ----

void GameApp::StartLoading()
{
    // Without this entry in the file index there is no loading stage: no list is built, no worker
    // starts, and the first intro follows at once.
    if (FindFileIndexEntry("newgrp.grp") < 0) {
        StartIntro1();
        return;
    }
    if (musicTracks)
        musicTracks->SelectMusicTrack(4);
    ClearWidgetsAndCursor(m_cursor);
    if (hxManager* m = hxManager::Get())
        m->LoadLayout(kLoadingLayout, true);
    GameAnim::Play("screen\\loading\\press_loop.xml", nullptr, true);
    GameAnim::Play(kLoadingEffect, nullptr, true);
    GameAnim::Play("screen\\mainmenu\\fadein.xml", nullptr, false);

    // An earlier worker must have ended before the list it reads is cleared, and assigning to a
    // std::thread that is still joinable would end the program.
    JoinLoadingWorker();
    m_loadList.clear();
    std::set<std::string> seen;
    GrpFolderFind find;
    find.pattern = "screen\\*";
    for (int found = GrpFindFirstFolder(find); found; found = GrpFindNextFolder(find)) {
        std::string upper = find.foundName;
        // Names are compared in upper case, so a folder found as both "Intro1" and "INTRO1" is
        // listed once, in the spelling met first. A double entry would be preloaded twice and
        // distort the percentage.
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (seen.insert(upper).second)
            m_loadList.push_back("screen\\" + find.foundName + "\\");
    }
    // The counter and flags are set before the thread starts. Set later, they could overwrite what
    // the worker has already reported.
    m_iLoadedCount = 0;
    m_bWaitForKey = false;
    m_bLoading = true;
    m_loadingWorker = std::thread([this] { LoadingWorker(); });
}

// Runs on its own thread and touches only the list, which stays unchanged until the worker is
// joined, and the two atomics that ShowLoadingProgress reads.
void GameApp::LoadingWorker()
{
    const int count = int(m_loadList.size());
    // The shutdown flag is looked at between folders, so a join at the end of the game waits for
    // the folder in hand and not for the whole list.
    while (m_iLoadedCount.load() < count && !shuttingDown) {
        const int at = m_iLoadedCount.load();
        GrpPreloadMatching(m_loadList[size_t(at)]);
        // The wait is raised before the last folder is counted. The other way round, a frame could
        // see everything read and no wait, and start the intro without the key or click.
        if (at + 1 >= count)
            m_bWaitForKey = true;
        m_iLoadedCount = at + 1;
    }
}

void GameApp::JoinLoadingWorker()
{
    // Joining a thread that was never started or is already joined throws, so the test lets this
    // be called at any time.
    if (m_loadingWorker.joinable())
        m_loadingWorker.join();
}

void GameApp::StartIntro1()
{
    if (musicTracks)
        musicTracks->SelectMusicTrack(2);
    if (m_pVoice)
        m_pVoice->Play("intro1", true, 0.78f);
    ClearWidgetsAndCursor(m_cursor);
    if (hxManager* m = hxManager::Get())
        m->LoadLayout(kIntro1Layout, true);
    if (!GameAnim::Play(kIntro1Animation, MakeFunctor([this](hxCallbackArgs*) { OnIntro1Done(); }), false)) {
        // Without the intro the main menu comes at once.
        Fw::WarnOut("StartIntro1: missing animation %s\n", kIntro1Animation);
        OnIntro1Done();
    }
}

void GameApp::OnIntro1Done()
{
    if (m_pVoice)
        m_pVoice->Stop();
    // After a skip the end of the fade-out makes the change of state, so the intro's own end must
    // not make it a second time.
    if (!m_bIntro1Skipped)
        SwitchState(STATE_MAIN_MENU, false);
}

void GameApp::OnIntro2Done()
{
    if (m_pVoice)
        m_pVoice->Stop();
    if (!m_bIntro2Skipped)
        SwitchState(STATE_SCREEN_01, false);
}

void GameApp::OnIntro1Skip()
{
    if (m_pSoundEffects)
        m_pSoundEffects->PlaySound("SE_CLICK_MAINMENU", false);
    if (musicTracks)
        musicTracks->SelectMusicTrack(3);
    if (m_pVoice)
        m_pVoice->Stop();
    // Set before the fade starts, because the intro keeps running beneath it and may reach its end
    // in the meantime.
    m_bIntro1Skipped = true;
    auto done = [this](hxCallbackArgs*) {
        GameAnim::Stop(kIntro1Animation);
        SwitchState(STATE_MAIN_MENU, false);
    };
    // When the fade cannot be played its end would never be reported, so the change is made
    // directly. The null argument is fine because the lambda ignores it.
    if (!GameAnim::Play(kFadeOutFrame, MakeFunctor(done), false))
        done(nullptr);
}

void GameApp::OnIntro2Skip()
{
    if (m_pSoundEffects)
        m_pSoundEffects->PlaySound("SE_CLICK_MAINMENU", false);
    if (musicTracks)
        musicTracks->SelectMusicTrack(4);
    if (m_pVoice)
        m_pVoice->Stop();
    // Works as in OnIntro1Skip, but with the second intro's flag, and the fade leads to the first
    // scene instead of the main menu.
    m_bIntro2Skipped = true;
    auto done = [this](hxCallbackArgs*) {
        GameAnim::Stop(kIntro2AnimationFrame);
        SwitchState(STATE_SCREEN_01, false);
    };
    if (!GameAnim::Play(kFadeOutFrame, MakeFunctor(done), false))
        done(nullptr);
}

// ---- input, drawing and shut-down ----

bool GameApp::OnMouseDown(int x, int y, int button, int clicks)
{
    if (m_iState == STATE_INIT || m_iState == STATE_KESTOVA_LOGO || m_iState == STATE_BRENQUIST_LOGO) {
        static const char* const kLogoAnimations[] = {"Logo\\Publisher\\animation.xml", "Logo\\kestova\\animation.xml",
                                                      "Logo\\brenquist\\animation.xml"};
        static const int kNext[] = {STATE_KESTOVA_LOGO, STATE_BRENQUIST_LOGO, STATE_LOADING};
        // Indexes both tables, so the three states must keep consecutive values in the tables'
        // order. In STATE_KESTOVA_LOGO the index is 1: the kestova animation stops and
        // STATE_BRENQUIST_LOGO follows.
        const int i = m_iState - STATE_INIT;
        GameAnim::Stop(kLogoAnimations[i]);
        SwitchState(kNext[i], false);
        return false;
    }
    // This click only ends the wait and is not passed to a screen. ShowLoadingProgress sees the
    // cleared flag in its next pass and goes on.
    if (m_bWaitForKey) {
        m_bWaitForKey = false;
        return false;
    }
    // Under a window that holds the game nothing of the screen answers; its widgets have the
    // click (the widget manager's modal layer keeps it from everything under the window).
    if (!m_pCurrentScreen || HoldingWindowUp())
        return false;
    hxManager* m = hxManager::Get();
    NoteScreenInput("press", x, y);
    // The screen's left margin is taken off, so with a margin of 100 a click at 640 reaches the
    // screen as 540.
    const bool handled = m_pCurrentScreen->OnMouseDown(x - (m ? m->GetScreenMarginX() : 0), y, button, clicks);
    // Scheduled after the screen has had the click, so its handler can deal with the item at the
    // cursor before the drop check does.
    m_cursor.ScheduleDropCheck();
    return handled;
}

void GameApp::OnMouseMove(int x, int y)
{
    if (!m_pCurrentScreen || HoldingWindowUp())
        return;
    NoteScreenInput("move", x, y);
    m_pCurrentScreen->OnMouseMove(x, y);
}

bool GameApp::OnMouseUp(int x, int y, int button, int clicks)
{
    if (!m_pCurrentScreen || HoldingWindowUp())
        return false;
    NoteScreenInput("release", x, y);
    return m_pCurrentScreen->OnMouseUp(x, y, button, clicks);
}

bool GameApp::HoldingWindowUp() const
{
    return widgetManager && !widgetManager->modalLayers.empty();
}

// The mouse handlers return before this call while a window holds the game, so the test here
// repeats theirs and a record arises only if input gets past them. The count adds up, while the
// other fields describe the latest case alone.
void GameApp::NoteScreenInput(const char* what, int x, int y)
{
    if (!widgetManager || widgetManager->modalLayers.empty())
        return;
    hxManager* m = hxManager::Get();
    const std::string top = m ? m->TopHoldingLayout() : std::string();
    m_screenInputUnderHold = {m_screenInputUnderHold.count + 1, what, top.empty() ? "a framework dialog" : top,
                              x - (m ? m->GetScreenMarginX() : 0), y};
}

void GameApp::OnMouseMessage(const Fw::QueuedMessage& message)
{
    switch (message.message) {
    case 513: case 515: case 516: case 518: case 519:
        m_hintWindow.HideOnClick();
        break;
    default:
        break;
    }
}

void GameApp::Redraw(const Fw::Rect* clip)
{
    // The overlay goes into the screen image before the framework's Redraw is called. Order
    // matters within it too: the curtains cover the overlay, and the debug outlines lie over both.
    if (m_pCurrentScreen && widgetManager && widgetManager->screenImage) {
        Fw::Graphics g(widgetManager->screenImage);
        m_pCurrentScreen->DrawOverlay(g);
        if (!m_bEditor)
            DrawCurtainsOnTop(g);
        if (m_bShowDebugOutlines)
            if (THiddenObjectGame* scene = m_pCurrentScreen->GetGame())
                scene->DrawDebugOutlines(g);
    }
    Fw::AppBase::Redraw(clip);
}

// The side curtains of a wide screen cover whatever a scene or a dialog drew past the
// layout's edges, so they are drawn once more above everything.
void GameApp::DrawCurtainsOnTop(Fw::Graphics& g)
{
    hxManager* m = hxManager::Get();
    if (!m)
        return;
    for (const char* name : {"COULISSE_LEFT1", "COULISSE_RIGHT1"}) {
        hxWidget* w = m->FindWidgetIfAny(name);
        Fw::Widget* fw = w ? w->GetFwWidget() : nullptr;
        if (!fw || !fw->visible)
            continue;
        // A copy takes the shift, so the first curtain's offset does not carry over to the second
        // or to the caller's drawing.
        Fw::Graphics copy(g);
        copy.translateX += w->GetLeft() + float(m->GetScreenMarginX());
        copy.translateY += fw->y;
        Fw::ModalFlags flags;
        fw->DrawAll(flags, copy);
    }
}

void GameApp::GetScreenTransform(float* x, float* y, float* scale, float* matrix, float* inverse)
{
    hxManager* m = hxManager::Get();
    // The studio's transform needs its screen widget; until that exists the framework's own is
    // used. GetScreenTransformAt makes the same choice, and the two must agree.
    if (m && m->ScreenWidget()) {
        hxScreen::GetScreenTransform(x, y, scale, matrix, inverse);
        return;
    }
    Fw::AppBase::GetScreenTransform(x, y, scale, matrix, inverse);
}

void GameApp::GetScreenTransformAt(unsigned index, float* x, float* y, float* scale, float* matrixEntry,
                                   float* inverseEntry)
{
    hxManager* m = hxManager::Get();
    if (m && m->ScreenWidget()) {
        hxScreen::GetLayerTransform(index, x, y, scale, matrixEntry, inverseEntry);
        return;
    }
    Fw::AppBase::GetScreenTransformAt(index, x, y, scale, matrixEntry, inverseEntry);
}

void GameApp::OnShutdown()
{
    // The worker is joined before the save and before anything it uses goes away.
    JoinLoadingWorker();
    if (!m_bSavedAtClose && SavesAtClose()) {
        m_bClosing = true; // a failed save's box says that the game ends
        AutoSave();
    }
}

// Decides whether the state at closing may be saved. It says no while the found window is open, a
// found object is still flying or a zoom's particle tail plays, and wherever no scene with its HUD
// is up.
bool GameApp::SavesAtClose()
{
    if (m_foundWindow.IsOpen())
        return false;
    if (m_pCurrentScreen)
        if (THiddenObjectGame* scene = m_pCurrentScreen->GetGame(); scene && scene->IsAnyHiddenObjectFlying())
            return false;
    for (TZoomScreenFrame* frame : {m_pZoomFrame, m_pMiniZoomFrame})
        if (frame && frame->IsParticleTailPlaying())
            return false;
    // The HUD's menu button: present only while a scene with its HUD is on screen.
    hxManager* m = hxManager::Get();
    return m && m->FindWidget("GAMEMENU_L_MENU_button") && !m_inventory.IsHudHidden();
}
