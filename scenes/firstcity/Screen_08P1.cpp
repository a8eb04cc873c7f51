// TScreen_08P1, puzzle of state STATE_SCREEN_08P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_08P1()
{
    return new TNotBuiltScene("08P1", STATE_SCREEN_08P1, 1082, STATE_SCREEN_08);
}
