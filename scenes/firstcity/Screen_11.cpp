// TScreen_11, location of state STATE_SCREEN_11: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_11()
{
    return new TNotBuiltScene("11", STATE_SCREEN_11, 111);
}
