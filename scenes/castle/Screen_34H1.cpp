// TScreen_34H1, hidden-object scene of state STATE_SCREEN_34H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_34H1()
{
    return new TNotBuiltScene("34H1", STATE_SCREEN_34H1, 1341, STATE_SCREEN_34);
}
