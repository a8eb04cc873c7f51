#include "scenes/lodge/LodgeScenes.h"

#include "game/GameStates.h"
#include "scenes/common/ChapterScene.h"

namespace {
constexpr const char* kScissorsLodgeScenes = "inventory_scissors";
}

bool SavedSceneFlag(int state, const std::string& member)
{
    // Read through the save table: a scene of the chapter that is not built yet answers false.
    const auto* scene = dynamic_cast<const TChapterScene*>(TChapterScene::SceneObject(state));
    if (!scene)
        return false;
    for (const TChapterScene::TSavedField& f : scene->SavedFields())
        if (f.name == member && f.type == TChapterScene::TSavedField::Bool)
            return *static_cast<const bool*>(f.member);
    return false;
}

bool ScissorsUsedEverywhere()
{
    for (int state : {STATE_SCREEN_15, STATE_SCREEN_17, STATE_SCREEN_19})
        if (!SavedSceneFlag(state, "m_bScissorsUsed"))
            return false;
    return true;
}

void LetScissorsGoAfterUse(TChapterScene& scene)
{
    if (ScissorsUsedEverywhere())
        scene.ConsumeCarriedItem(kScissorsLodgeScenes);
    else
        scene.DropLens(); // the drop check is cancelled and the scissors return to their slot
}
