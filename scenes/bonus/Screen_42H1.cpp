// TScreen_42H1, hidden-object scene of state STATE_SCREEN_42H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_42H1()
{
    return new TNotBuiltScene("42H1", STATE_SCREEN_42H1, 1421, STATE_SCREEN_42);
}
