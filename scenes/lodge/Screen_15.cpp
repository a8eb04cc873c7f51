// TScreen_15, location of state STATE_SCREEN_15: not built yet; what the train and the hub read of it.
#include "scenes/lodge/Screen_15.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_15::TScreen_15() : TNotBuiltScene("15", STATE_SCREEN_15, 115)
{}

THiddenObjectGame* NewScreen_15()
{
    return new TScreen_15();
}
