// TScreen_42, location of state STATE_SCREEN_42: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_42()
{
    return new TNotBuiltScene("42", STATE_SCREEN_42, 142);
}
