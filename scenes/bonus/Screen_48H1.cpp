// TScreen_48H1, hidden-object scene of state STATE_SCREEN_48H1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_48H1()
{
    return new TNotBuiltScene("48H1", STATE_SCREEN_48H1, 1481, STATE_SCREEN_48);
}
