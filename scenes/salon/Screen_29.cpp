// TScreen_29, location of state STATE_SCREEN_29: not built yet.
#include "scenes/salon/Screen_29.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_29::TScreen_29() : TNotBuiltScene("29", STATE_SCREEN_29, 129)
{}

THiddenObjectGame* NewScreen_29()
{
    return new TScreen_29();
}
