// TScreen_33P1, puzzle of state STATE_SCREEN_33P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_33P1()
{
    return new TNotBuiltScene("33P1", STATE_SCREEN_33P1, 1331, STATE_SCREEN_33);
}
