// TScreen_45P1, puzzle of state STATE_SCREEN_45P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_45P1()
{
    return new TNotBuiltScene("45P1", STATE_SCREEN_45P1, 1451, STATE_SCREEN_45);
}
