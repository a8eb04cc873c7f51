// TScreen_24, location of state STATE_SCREEN_24: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_24()
{
    return new TNotBuiltScene("24", STATE_SCREEN_24, 124);
}
