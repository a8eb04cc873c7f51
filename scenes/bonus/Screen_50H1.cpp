// TScreen_50H1, hidden-object scene of state STATE_SCREEN_50H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_50H1()
{
    return new TNotBuiltScene("50H1", STATE_SCREEN_50H1, 1501, STATE_SCREEN_50);
}
