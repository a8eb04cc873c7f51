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
    if (app && app->TutorialWindow().IsEnabled() && app->TutorialWindow().m_bTutorialVisible)
        TChapterScene::ShowTutorialStep({}, -1);
}

void SetDeveloperProfileFlags()
{
    GameApp* app = TChapterScene::App();
    if (app && (THiddenObjectGame::IsTesterProfile() || THiddenObjectGame::IsCheaterProfile())) {
        app->SetHasLens(true);
        app->SetHasMap(true);
    }
}

void StartFearSounds(TRandomSoundGroups& groups)
{
    groups.Clear();
    const std::string fear[] = {"SE_FEAR_AMB1", "SE_FEAR_AMB2", "SE_FEAR_AMB3", "SE_FEAR_AMB4"};
    groups.AddGroup(fear, 4, 10, 30);
    groups.ScheduleAll();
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
