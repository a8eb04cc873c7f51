// TScreen_23, location of state STATE_SCREEN_23: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_23()
{
    return new TNotBuiltScene("23", STATE_SCREEN_23, 123);
}
