// TScreen_17, location of state STATE_SCREEN_17: not built yet; what the upper floor reads of it.
#include "scenes/lodge/Screen_17.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_17::TScreen_17() : TNotBuiltScene("17", STATE_SCREEN_17, 117) {}

THiddenObjectGame* NewScreen_17()
{
    return new TScreen_17();
}
