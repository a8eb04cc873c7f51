// TScreen_45, location of state STATE_SCREEN_45: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_45()
{
    return new TNotBuiltScene("45", STATE_SCREEN_45, 145);
}
