/*
 * Keeps one table of scene entries for the whole process: the setter replaces it whole, the getter
 * hands out a reference to it, and it is empty until one is installed.
 */
#include "game/SceneCatalogue.h"

#include "game/GameScreen.h"
#include "game/HiddenObjectGame.h"

#include <utility>

namespace {

std::vector<TSceneEntry>& Catalogue()
{
    // Built on first use, so a table may be installed even while other files' static objects are
    // still being constructed.
    static std::vector<TSceneEntry> entries;
    return entries;
}

} // namespace

void SetSceneCatalogue(std::vector<TSceneEntry> entries)
{
    Catalogue() = std::move(entries);
}

const std::vector<TSceneEntry>& GetSceneCatalogue()
{
    return Catalogue();
}

TGameScreen* SceneScreen(THiddenObjectGame* scene)
{
    return dynamic_cast<TGameScreen*>(scene);
}
