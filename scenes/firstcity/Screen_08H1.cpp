// TScreen_08H1, hidden-object scene of state STATE_SCREEN_08H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_08H1()
{
    return new TNotBuiltScene("08H1", STATE_SCREEN_08H1, 1081, STATE_SCREEN_08);
}
