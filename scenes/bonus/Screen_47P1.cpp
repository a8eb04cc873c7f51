// TScreen_47P1, puzzle of state STATE_SCREEN_47P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_47P1()
{
    return new TNotBuiltScene("47P1", STATE_SCREEN_47P1, 1471, STATE_SCREEN_47);
}
