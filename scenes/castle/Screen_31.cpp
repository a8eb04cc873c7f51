// TScreen_31, location of state STATE_SCREEN_31: not built yet; what the train and the hub read of it.
#include "scenes/castle/Screen_31.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_31::TScreen_31() : TNotBuiltScene("31", STATE_SCREEN_31, 131)
{}

THiddenObjectGame* NewScreen_31()
{
    return new TScreen_31();
}
