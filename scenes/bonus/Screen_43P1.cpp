// TScreen_43P1, puzzle of state STATE_SCREEN_43P1: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_43P1()
{
    return new TNotBuiltScene("43P1", STATE_SCREEN_43P1, 1431, STATE_SCREEN_43);
}
