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
