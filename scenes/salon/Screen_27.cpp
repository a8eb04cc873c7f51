// TScreen_27, location of state STATE_SCREEN_27: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_27()
{
    return new TNotBuiltScene("27", STATE_SCREEN_27, 127);
}
