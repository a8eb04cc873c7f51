// TScreen_33, location of state STATE_SCREEN_33: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_33()
{
    return new TNotBuiltScene("33", STATE_SCREEN_33, 133);
}
