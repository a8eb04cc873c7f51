// TScreen_17H1, hidden-object scene of state STATE_SCREEN_17H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_17H1()
{
    return new TNotBuiltScene("17H1", STATE_SCREEN_17H1, 1172, STATE_SCREEN_17);
}
