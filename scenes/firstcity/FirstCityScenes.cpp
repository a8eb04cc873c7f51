#include "scenes/firstcity/FirstCityScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/common/StoryState.h"

#include <string>


bool FirstCityTurned()
{
    return StoryState::Trailer1Shown12();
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
