// TScreen_08, location of state STATE_SCREEN_08: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_08()
{
    return new TNotBuiltScene("08", STATE_SCREEN_08, 108);
}
