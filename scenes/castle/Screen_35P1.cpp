// TScreen_35P1, puzzle of state STATE_SCREEN_35P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_35P1()
{
    return new TNotBuiltScene("35P1", STATE_SCREEN_35P1, 1351, STATE_SCREEN_35);
}
