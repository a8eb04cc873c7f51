// TScreen_09, location of state STATE_SCREEN_09: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_09()
{
    return new TNotBuiltScene("09", STATE_SCREEN_09, 109);
}
