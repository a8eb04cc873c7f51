/*
 * Reads from scene 12 whether the chapter has turned, and points a scene's hint at the first spot
 * whose work is open and whose opener is still registered.
 */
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

namespace {
// A zoom whose opener the scene removed (it closed for good) cannot be opened again.
bool OpenerGone(const TChapterScene& scene, const std::string& widget)
{
    // Only names that begin with Target_zoom_ are looked up; any other spot passes as present,
    // even if its target was removed.
    if (widget.rfind("Target_zoom_", 0) != 0)
        return false;
    for (const auto& target : scene.Targets())
        if (target.widgetName == widget)
            return false;
    return true;
}
} // namespace

bool HintFirstOpenSpot(TChapterScene& scene, std::initializer_list<THintSpot> spots)
{
    for (const THintSpot& spot : spots)
        if (spot.open && !OpenerGone(scene, spot.widget)) {
            scene.HintToWidget(spot.widget);
            return false;
        }
    scene.HintNothingToDo();
    return false;
}
