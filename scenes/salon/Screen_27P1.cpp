// TScreen_27P1, puzzle of state STATE_SCREEN_27P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_27P1()
{
    return new TNotBuiltScene("27P1", STATE_SCREEN_27P1, 1271, STATE_SCREEN_27);
}
