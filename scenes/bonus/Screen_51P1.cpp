// TScreen_51P1, puzzle of state STATE_SCREEN_51P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_51P1()
{
    return new TNotBuiltScene("51P1", STATE_SCREEN_51P1, 1511, STATE_SCREEN_51);
}
