// TScreen_10, location of state STATE_SCREEN_10: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_10()
{
    return new TNotBuiltScene("10", STATE_SCREEN_10, 110);
}
