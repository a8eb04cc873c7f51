// TScreen_47, location of state STATE_SCREEN_47: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_47()
{
    return new TNotBuiltScene("47", STATE_SCREEN_47, 147);
}
