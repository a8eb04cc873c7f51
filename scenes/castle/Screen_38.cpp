// TScreen_38, location of state STATE_SCREEN_38: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_38()
{
    return new TNotBuiltScene("38", STATE_SCREEN_38, 138);
}
