#include "scenes/firstcity/FirstCityScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_12.h"
#include "studio/hxWidget.h"


bool FirstCityTurned()
{
    const TScreen_12* s = TChapterScene::SceneAt<TScreen_12>(STATE_SCREEN_12);
    return s && s->m_bTrailer1Shown;
}

void CloseShowingTutorialMessage()
{
    GameApp* app = TChapterScene::App();
    if (app && app->m_tutorialWindow.IsEnabled() && app->m_tutorialWindow.m_bTutorialVisible)
        TChapterScene::ShowTutorialStep({}, -1);
}

void SetDeveloperProfileFlags()
{
    GameApp* app = TChapterScene::App();
    if (app && (THiddenObjectGame::IsTesterProfile() || THiddenObjectGame::IsCheaterProfile())) {
        app->m_bSSPresent = true;
        app->m_bMapPresent = true;
    }
}

void LetGoOfCarriedItem()
{
    GameApp* app = TChapterScene::App();
    if (!app)
        return;
    app->m_cursor.CancelDropCheck();
    hxWidget* carried = app->m_cursor.GetAttachment();
    if (carried && app->m_inventory.HasItem(carried->GetName()))
        app->m_inventory.ReturnItemToSlot(carried);
    app->m_cursor.AttachWidget(nullptr, 0, true);
}
