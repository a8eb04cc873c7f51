// TScreen_52, location of state STATE_SCREEN_52: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_52()
{
    return new TNotBuiltScene("52", STATE_SCREEN_52, 152);
}
