// TScreen_21H1, hidden-object scene of state STATE_SCREEN_21H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_21H1()
{
    return new TNotBuiltScene("21H1", STATE_SCREEN_21H1, 1211, STATE_SCREEN_21);
}
