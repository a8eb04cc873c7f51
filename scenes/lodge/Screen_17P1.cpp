// TScreen_17P1, puzzle of state STATE_SCREEN_17P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_17P1()
{
    return new TNotBuiltScene("17P1", STATE_SCREEN_17P1, 1171, STATE_SCREEN_17);
}
