// TScreen_19, location of state STATE_SCREEN_19: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_19()
{
    return new TNotBuiltScene("19", STATE_SCREEN_19, 119);
}
