// TScreen_44, location of state STATE_SCREEN_44: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_44()
{
    return new TNotBuiltScene("44", STATE_SCREEN_44, 144);
}
