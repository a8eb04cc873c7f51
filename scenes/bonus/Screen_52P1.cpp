// TScreen_52P1, puzzle of state STATE_SCREEN_52P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_52P1()
{
    return new TNotBuiltScene("52P1", STATE_SCREEN_52P1, 1521, STATE_SCREEN_52);
}
