// TScreen_07, location of state STATE_SCREEN_07: not built yet; what the train and the hub read of it.
#include "scenes/firstcity/Screen_07.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_07::TScreen_07() : TNotBuiltScene("07", STATE_SCREEN_07, 107)
{
    SaveBool("m_bCoinTaken", m_bCoinTaken);
}

THiddenObjectGame* NewScreen_07()
{
    return new TScreen_07();
}
