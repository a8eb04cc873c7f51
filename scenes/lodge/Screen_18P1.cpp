// TScreen_18P1, puzzle of state STATE_SCREEN_18P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_18P1()
{
    return new TNotBuiltScene("18P1", STATE_SCREEN_18P1, 1181, STATE_SCREEN_18);
}
