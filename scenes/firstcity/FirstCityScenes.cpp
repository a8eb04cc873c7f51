#include "scenes/firstcity/FirstCityScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_12.h"

#include <string>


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

bool HintFirstOpenSpot(TChapterScene& scene, std::initializer_list<THintSpot> spots)
{
    for (const THintSpot& spot : spots)
        if (spot.open) {
            scene.HintToWidget(spot.widget);
            return false;
        }
    scene.HintNothingToDo();
    return false;
}
