// TScreen_29, location of state STATE_SCREEN_29: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_29()
{
    return new TNotBuiltScene("29", STATE_SCREEN_29, 129);
}
