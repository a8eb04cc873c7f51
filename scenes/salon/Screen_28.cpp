// TScreen_28, location of state STATE_SCREEN_28: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_28()
{
    return new TNotBuiltScene("28", STATE_SCREEN_28, 128);
}
