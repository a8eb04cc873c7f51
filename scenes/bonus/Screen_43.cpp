// TScreen_43, location of state STATE_SCREEN_43: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_43()
{
    return new TNotBuiltScene("43", STATE_SCREEN_43, 143);
}
