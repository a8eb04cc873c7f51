// TScreen_52H1, hidden-object scene of state STATE_SCREEN_52H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_52H1()
{
    return new TNotBuiltScene("52H1", STATE_SCREEN_52H1, 1521, STATE_SCREEN_52);
}
