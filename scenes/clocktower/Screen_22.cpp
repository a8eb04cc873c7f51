// TScreen_22, location of state STATE_SCREEN_22: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_22()
{
    return new TNotBuiltScene("22", STATE_SCREEN_22, 122);
}
