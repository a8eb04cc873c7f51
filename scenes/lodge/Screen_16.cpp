// TScreen_16, location of state STATE_SCREEN_16: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_16()
{
    return new TNotBuiltScene("16", STATE_SCREEN_16, 116);
}
