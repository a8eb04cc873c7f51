// TScreen_17, location of state STATE_SCREEN_17: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_17()
{
    return new TNotBuiltScene("17", STATE_SCREEN_17, 117);
}
