#include "scenes/salon/SalonScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/InGameMenu.h"
#include "scenes/salon/Screen_26.h"
#include "scenes/salon/Screen_27.h"
#include "scenes/salon/Screen_28.h"
#include "scenes/salon/Screen_29.h"

void TSalonLocation::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    CloseAllZooms();
    StartPreRestoreLoops();
    LoadState(false);
    ReopenSavedZoom();
    RestoreScene();
    SelectSceneAmbience();
    SelectSceneMusic();
    PlayFadeIn();
    if (GameApp* app = App())
        app->InGameMenu().SetFinalAction("");
    FinishEnter();
    UpdateParticles();
}

void TSalonLocation::ReleaseSharedItem(const char* item, bool usedEverywhere)
{
    if (usedEverywhere)
        ConsumeCarriedItem(item);
    else
        LetCursorGo();
}

void TSalonLocation::LetCursorGo()
{
    if (GameApp* app = App()) {
        app->GameCursor().CancelDropCheck();
        app->GameCursor().AttachWidget(nullptr, 0, false);
    }
}

namespace {

template <class Scene>
bool Used(int state, bool Scene::*member)
{
    const Scene* s = TChapterScene::SceneAt<Scene>(state);
    return s && s->*member;
}

} // namespace

bool LensUsedEverywhere()
{
    return Used(STATE_SCREEN_26, &TScreen_26::m_bLensUsed) && Used(STATE_SCREEN_29, &TScreen_29::m_bLens2Used);
}

bool WireUsedEverywhere()
{
    return Used(STATE_SCREEN_26, &TScreen_26::m_bWireUsed) && Used(STATE_SCREEN_27, &TScreen_27::m_bWireUsed) &&
           Used(STATE_SCREEN_28, &TScreen_28::m_bWireUsed);
}

bool GloveUsedEverywhere()
{
    return Used(STATE_SCREEN_28, &TScreen_28::m_bGlove2Used) && Used(STATE_SCREEN_29, &TScreen_29::m_bGloveUsed);
}
