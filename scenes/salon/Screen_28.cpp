// TScreen_28, location of state STATE_SCREEN_28: not built yet.
#include "scenes/salon/Screen_28.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_28::TScreen_28() : TNotBuiltScene("28", STATE_SCREEN_28, 128)
{}

THiddenObjectGame* NewScreen_28()
{
    return new TScreen_28();
}
