// TScreen_51, location of state STATE_SCREEN_51: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_51()
{
    return new TNotBuiltScene("51", STATE_SCREEN_51, 151);
}
