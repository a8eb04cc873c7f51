// TScreen_20, location of state STATE_SCREEN_20: not built yet; what the train and the hub read of it.
#include "scenes/clocktower/Screen_20.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_20::TScreen_20() : TNotBuiltScene("20", STATE_SCREEN_20, 120)
{}

THiddenObjectGame* NewScreen_20()
{
    return new TScreen_20();
}
