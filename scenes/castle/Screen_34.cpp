// TScreen_34, location of state STATE_SCREEN_34: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_34()
{
    return new TNotBuiltScene("34", STATE_SCREEN_34, 134);
}
