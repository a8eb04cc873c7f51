// TScreen_48, location of state STATE_SCREEN_48: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_48()
{
    return new TNotBuiltScene("48", STATE_SCREEN_48, 148);
}
