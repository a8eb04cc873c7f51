// TScreen_40, location of state STATE_SCREEN_40: not built yet; what the train and the hub read of it.
#include "scenes/bonus/Screen_40.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_40::TScreen_40() : TNotBuiltScene("40", STATE_SCREEN_40, 140)
{}

THiddenObjectGame* NewScreen_40()
{
    return new TScreen_40();
}
