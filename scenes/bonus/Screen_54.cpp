// TScreen_54, location of state STATE_SCREEN_54: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_54()
{
    return new TNotBuiltScene("54", STATE_SCREEN_54, 154);
}
