// TScreen_46, location of state STATE_SCREEN_46: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_46()
{
    return new TNotBuiltScene("46", STATE_SCREEN_46, 146);
}
