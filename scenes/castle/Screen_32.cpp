// TScreen_32, location of state STATE_SCREEN_32: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_32()
{
    return new TNotBuiltScene("32", STATE_SCREEN_32, 132);
}
