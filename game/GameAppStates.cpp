// The state machine: every change of screen goes through GameApp::SwitchState.
#include "game/GameAnim.h"
#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "game/HiddenObjectGame.h"
#include "game/SceneCatalogue.h"
#include "game/ui/Menu.h"
#include "game/ui/Trailer.h"
#include "game/ui/ZoomScreenFrame.h"
#include "base/Utils.h"
#include "sound/SoundEffects.h"
#include "sound/TrackManager.h"
#include "sound/Voice.h"
#include "studio/hxManager.h"
#include "studio/hxResourceCache.h"

namespace {

constexpr const char* kPublisherLayout = "Logo\\Publisher\\layout.xml";
constexpr const char* kPublisherAnimation = "Logo\\Publisher\\animation.xml";
constexpr const char* kKestovaLayout = "Logo\\kestova\\layout.xml";
constexpr const char* kKestovaAnimation = "Logo\\kestova\\animation.xml";
constexpr const char* kBrenquistLayout = "Logo\\brenquist\\layout.xml";
constexpr const char* kBrenquistAnimation = "Logo\\brenquist\\animation.xml";
constexpr const char* kIntro2Layout = "screen\\Intro2\\layout.xml";
constexpr const char* kIntro2AnimationStates = "screen\\Intro2\\animation.xml";
constexpr const char* kFadeOutStates = "screen\\fadeinfadeout\\fadeout_animation.xml";

void LoadLayout(const char* file)
{
    if (hxManager* m = hxManager::Get())
        m->LoadLayout(file, true);
}

void ClearWidgets()
{
    if (hxManager* m = hxManager::Get())
        m->ClearWidgets();
}

} // namespace

void GameApp::AutoSave()
{
    if (!IsSceneState(m_iState) || IsAutoSaveExempt(m_iState))
        return;
    if (m_pMenu)
        m_pMenu->SaveProfile();
}

// Logos: a missing animation would leave the logo on screen for ever, so the chain goes on
// to the next state at once.
bool GameApp::StartLogo(const char* layout, const char* animation, int next)
{
    ClearWidgets();
    m_cursor.LoadLayout();
    m_cursor.ApplyKind();
    LoadLayout(layout);
    if (!GameAnim::Play(animation, MakeFunctor([this, next](hxCallbackArgs*) { SwitchState(next, false); }), false)) {
        Fw::WarnOut("SwitchState: missing animation %s\n", animation);
        SwitchState(next, false);
        return false;
    }
    return true;
}

void GameApp::SetState(int state)
{
    m_iState = state;
    if (gResourceCache)
        gResourceCache->SetGameState(state);
}

void GameApp::SwitchState(int state, bool noAutoSave)
{
    if (stateProbe)
        stateProbe(state);
    const int old = m_iState;
    LeaveState(state);
    if (!BeginState(state))
        return; // the chain already went on, or the state needs no screen entered
    const bool realChange = state != old && !noAutoSave;
    SetState(state);
    if (m_pCurrentScreen) {
        m_pCurrentScreen->Enter();
        if (realChange)
            AutoSave();
    }
    if (realChange)
        if (hxManager* m = hxManager::Get())
            m->UpdateVideoFrames();
}

void GameApp::LeaveState(int next)
{
    if (next != m_iState) {
        for (TZoomScreenFrame* frame : {m_pZoomFrame, m_pMiniZoomFrame})
            if (frame)
                frame->CancelAnimation();
        AutoSave();
    }
    if (m_pCurrentScreen)
        m_pCurrentScreen->Leave();
    m_effects.StopAll();
    // A cut-scene broken off by the change (a loaded game, the menu) never shows the HUD
    // again; the next screen hides it itself when it plays one of its own.
    m_inventory.ResetHud();
}

bool GameApp::BeginState(int state)
{
    switch (state) {
    case STATE_NONE:
        m_pCurrentScreen = nullptr;
        return true;
    case STATE_INIT:
    case STATE_KESTOVA_LOGO:
    case STATE_BRENQUIST_LOGO:
        return BeginLogo(state);
    case STATE_MAIN_MENU:
        ClearWidgets();
        m_cursor.LoadLayout();
        m_cursor.ResolvePendingDrop();
        if (musicTracks)
            musicTracks->SelectMusicTrack(3);
        if (ambienceTracks)
            ambienceTracks->SelectAmbientTrack(1);
        m_pCurrentScreen = m_pMenu;
        return true;
    case STATE_INTRO1:
        // Set first: without the intro's animation the main menu comes at once, from inside.
        SetState(state);
        StartLoading();
        return m_iState == state; // false: the chain went on already
    case STATE_INTRO2:
        return BeginIntro2();
    case STATE_LOADING:
        SwitchState(STATE_INTRO1, false);
        return false;
    case STATE_TRAILER1:
    case STATE_TRAILER2:
    case STATE_TRAILER3: {
        TTrailer* trailer = TrailerOfState(state);
        m_pCurrentScreen = nullptr;
        SetState(state);
        if (trailer)
            trailer->Start(nullptr);
        return false;
    }
    case STATE_EXIT:
        shutdownRequested = true;
        return true;
    default:
        if (IsSceneState(state))
            m_pCurrentScreen = SceneScreen(GetScene(state));
        else
            m_pCurrentScreen = nullptr; // 94 and numbers out of range hold nothing
        return true;
    }
}

bool GameApp::BeginLogo(int state)
{
    switch (state) {
    case STATE_INIT:
        ClearWidgets();
        m_cursor.LoadLayout();
        m_cursor.ApplyKind();
        if (!GameAnim::Load(kPublisherAnimation)) {
            SwitchState(STATE_KESTOVA_LOGO, false);
            return false;
        }
        LoadLayout(kPublisherLayout);
        GameAnim::Play(kPublisherAnimation,
                       MakeFunctor([this](hxCallbackArgs*) { SwitchState(STATE_KESTOVA_LOGO, false); }), false);
        return true;
    case STATE_KESTOVA_LOGO:
        // The sound starts first: a missing animation moves on at once and stops it again.
        if (m_pSoundEffects)
            m_pSoundEffects->PlaySound("SE_x0_mystichit", false);
        return StartLogo(kKestovaLayout, kKestovaAnimation, STATE_BRENQUIST_LOGO);
    default:
        if (m_pSoundEffects) {
            m_pSoundEffects->StopSound("SE_x0_mystichit");
            m_pSoundEffects->PlaySound("SE_x0_woosh2", false);
        }
        return StartLogo(kBrenquistLayout, kBrenquistAnimation, STATE_LOADING);
    }
}

bool GameApp::BeginIntro2()
{
    if (musicTracks)
        musicTracks->SelectMusicTrack(8);
    if (m_pVoice)
        m_pVoice->Play("intro2", true, 0.78f);
    ClearWidgets();
    m_cursor.LoadLayout();
    m_cursor.ApplyKind();
    LoadLayout(kIntro2Layout);
    if (!GameAnim::Play(kIntro2AnimationStates, MakeFunctor([this](hxCallbackArgs*) { OnIntro2Done(); }), false)) {
        // Without the intro the story starts at once.
        Fw::WarnOut("SwitchState: missing animation %s\n", kIntro2AnimationStates);
        SetState(STATE_INTRO2);
        OnIntro2Done();
        return false;
    }
    return true;
}

// ---- defaults of the screen interface ----

void TGameScreen::Leave()
{
    GameApp* app = GetGameApp();
    if (app && app->SoundEffects())
        app->SoundEffects()->StopLooped();
    SaveState();
    GameAnim::StopAll();
    if (hxManager* m = hxManager::Get())
        m->RemoveAllParticlePresets();
}

void TGameScreen::OnEnterComplete(hxCallbackArgs*)
{
    if (GameApp* app = GetGameApp())
        app->Inventory().OnEnterComplete();
}

void ExitSceneToMenu()
{
    auto finish = [](hxCallbackArgs*) {
        GameApp* app = GetGameApp();
        if (!app || GameAnim::IsPlaying(kFadeOutStates))
            return;
        if (app->Menu())
            app->Menu()->SaveProfile();
        app->SwitchState(STATE_MAIN_MENU, false);
    };
    if (!GameAnim::Play(kFadeOutStates, MakeFunctor(finish), false))
        finish(nullptr); // without the fade the menu comes at once
}
