// TScreen_30P1, puzzle of state STATE_SCREEN_30P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_30P1()
{
    return new TNotBuiltScene("30P1", STATE_SCREEN_30P1, 1301, STATE_SCREEN_30);
}
