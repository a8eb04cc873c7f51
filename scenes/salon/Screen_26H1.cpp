// TScreen_26H1, hidden-object scene of state STATE_SCREEN_26H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_26H1()
{
    return new TNotBuiltScene("26H1", STATE_SCREEN_26H1, 1261, STATE_SCREEN_26);
}
