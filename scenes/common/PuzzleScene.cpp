/*
 * Carries a puzzle through entry, play, win and leaving, and keeps its skip time across visits.
 * m_fSkipPassedTime is the shared thread: it is registered for saving, BeginPlay hands it to the
 * hint manager, and SaveState and KeepSkipTime read the elapsed time back. The constructor's
 * functor brings the skip callback to the virtual OnSkip. FinishPuzzle ends skip mode and may
 * start the timed return.
 */
#include "scenes/common/PuzzleScene.h"

#include "game/GameApp.h"
#include "game/GameFunctor.h"
#include "studio/hxCallbacks.h"

TPuzzleScene::TPuzzleScene(const TSceneInfo& info) : TChapterScene(info)
{
    // Time played towards the skip: never negative.
    if (info.skipTimeUnit == TSkipTimeUnit::WholeSeconds)
        SaveWholeNumber("m_fSkipPassedTime", m_fSkipPassedTime, 0.0f, kSavedFloatLimit);
    else
        SaveFloat("m_fSkipPassedTime", m_fSkipPassedTime, 0.0f, kSavedFloatLimit);
    if (info.skipCallback) {
        // OnSkip is virtual and runs only when the callback fires, so a derived puzzle's override
        // is reached although the functor is made in the base constructor.
        m_skip.reset(MakeFunctor([this](hxCallbackArgs*) { OnSkip(); }));
        hxRegisterCallback::RegisterCallback(info.skipCallback, m_skip.get());
    }
}

TPuzzleScene::~TPuzzleScene()
{
    // Only while the name is still ours: a newer scene object may hold it.
    const char* name = Info().skipCallback;
    if (!name)
        return;
    auto& callbacks = hxRegisterCallback::GetCallbackMap();
    auto it = callbacks.find(name);
    if (it != callbacks.end() && it->second == m_skip.get())
        hxRegisterCallback::UnregisterCallback(name);
}

void TPuzzleScene::Enter()
{
    // A return still pending from an earlier visit must not send this one straight back.
    m_fReturnTime = 0.0f;
    EnterCommonSteps();
    if (GameApp* app = App())
        SetHiddenObjectsList(&app->PictureObjectsList());
    AddTargetObject("Target_Back", kCursorBack);
    RegisterObjects();
    GiveTesterItems();
    LoadState(false);
    Update();
    // Needs the load first: IsPlayable looks at the state and BeginPlay uses the saved skip time.
    OfferSkipIfPlayable();
    SelectAmbientTrack(Info().ambientTrack);
    SelectMusic();
    PlayFadeIn();
    RestoreScene();
    ResumeReturnOfFinishedScene();
    UpdateParticles();
}

void TPuzzleScene::SaveState()
{
    GameApp* app = App();
    // The hint manager belongs to the app, not to this scene, so its elapsed time is taken only
    // while this scene is on screen, in skip mode and playable; otherwise the stored value stands.
    if (app && app->CurrentScreen() == this && app->HintManager().IsSkipMode() && IsPlayable())
        m_fSkipPassedTime = app->HintManager().GetSkipElapsed();
    TChapterScene::SaveState();
}

bool TPuzzleScene::OnMouseDown(int x, int y, int, int)
{
    GameApp* app = App();
    return app && app->Inventory().HitTest(x, y, 0, 0);
}

bool TPuzzleScene::MakeHint()
{
    if (HintAtPickableObject())
        return true;
    HintNothingToDo();
    return false;
}

bool TPuzzleScene::HasPendingActions(std::vector<int>& visited)
{
    if (!Visit(visited))
        return false;
    return HasOwnPendingActions();
}

bool TPuzzleScene::ClickBack(const std::string& clicked)
{
    if (clicked != "Target_Back")
        return false;
    // A carried item keeps the player here, yet the click is answered as handled.
    if (!CarriedItem().empty())
        return true;
    LeaveToParent();
    KeepSkipTime();
    return true;
}

void TPuzzleScene::KeepSkipTime()
{
    if (GameApp* app = App())
        m_fSkipPassedTime = app->HintManager().GetSkipElapsed();
}

void TPuzzleScene::BeginPlay()
{
    GameApp* app = App();
    if (!app)
        return;
    // Without a callback name there is no skip mode to enter, but the instruction is still set.
    if (Info().skipCallback)
        app->HintManager().EnterSkipMode(Info().skipCallback, m_fSkipPassedTime);
    app->InGameMenu().SetFinalAction(TaskText());
}

void TPuzzleScene::OfferSkipIfPlayable()
{
    if (IsPlayable())
        BeginPlay();
    else if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
}

void TPuzzleScene::FinishPuzzle(bool returnAfterWin)
{
    if (GameApp* app = App()) {
        app->InGameMenu().SetFinalAction("");
        app->HintManager().LeaveSkipMode();
    }
    // An afterWinState of 0 means no return, whatever the argument says.
    if (returnAfterWin && Info().afterWinState != 0)
        StartReturn(Info().afterWinState);
}

void TPuzzleScene::OnSkipped()
{
    if (GameApp* app = App())
        app->HintManager().LeaveSkipMode();
}
