// TScreen_50, location of state STATE_SCREEN_50: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_50()
{
    return new TNotBuiltScene("50", STATE_SCREEN_50, 150);
}
