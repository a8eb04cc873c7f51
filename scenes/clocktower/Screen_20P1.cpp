// TScreen_20P1, puzzle of state STATE_SCREEN_20P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_20P1()
{
    return new TNotBuiltScene("20P1", STATE_SCREEN_20P1, 1201, STATE_SCREEN_20);
}
