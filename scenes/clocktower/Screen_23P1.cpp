// TScreen_23P1, puzzle of state STATE_SCREEN_23P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_23P1()
{
    return new TNotBuiltScene("23P1", STATE_SCREEN_23P1, 1231, STATE_SCREEN_23);
}
