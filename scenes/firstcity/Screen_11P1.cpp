// TScreen_11P1, puzzle of state STATE_SCREEN_11P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_11P1()
{
    return new TNotBuiltScene("11P1", STATE_SCREEN_11P1, 1111, STATE_SCREEN_11);
}
