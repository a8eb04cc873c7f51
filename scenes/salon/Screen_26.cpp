// TScreen_26, location of state STATE_SCREEN_26: not built yet; what the train and the hub read of it.
#include "scenes/salon/Screen_26.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_26::TScreen_26() : TNotBuiltScene("26", STATE_SCREEN_26, 126)
{}

THiddenObjectGame* NewScreen_26()
{
    return new TScreen_26();
}
