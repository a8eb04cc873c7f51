// TScreen_41P1, puzzle of state STATE_SCREEN_41P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_41P1()
{
    return new TNotBuiltScene("41P1", STATE_SCREEN_41P1, 1411, STATE_SCREEN_41);
}
