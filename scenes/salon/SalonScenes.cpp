/*
 * Brings a salon location up in one fixed order, with ambience and music left to hooks a scene may
 * override, and lists for three shared items the scene flags that together mark the last use.
 */
#include "scenes/salon/SalonScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "game/ui/InGameMenu.h"

void TSalonLocation::Enter()
{
    EnterCommonSteps();
    RegisterAndFill();
    GiveTesterItems();
    CloseAllZooms();
    // Runs ahead of LoadState, so an override cannot count on the restored flags.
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

const TLastUse kLensUses = {"inventory_lens2", {{STATE_SCREEN_26, "m_bLensUsed"}, {STATE_SCREEN_29, "m_bLens2Used"}}};
const TLastUse kWireUses = {"inventory_wire",
                            {{STATE_SCREEN_26, "m_bWireUsed"},
                             {STATE_SCREEN_27, "m_bWireUsed"},
                             {STATE_SCREEN_28, "m_bWireUsed"}}};
const TLastUse kGloveUses = {"inventory_glove2",
                             {{STATE_SCREEN_28, "m_bGlove2Used"}, {STATE_SCREEN_29, "m_bGloveUsed"}}};
