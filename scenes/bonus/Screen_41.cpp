// TScreen_41, location of state STATE_SCREEN_41: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_41()
{
    return new TNotBuiltScene("41", STATE_SCREEN_41, 141);
}
