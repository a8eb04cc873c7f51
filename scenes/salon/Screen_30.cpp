// TScreen_30, location of state STATE_SCREEN_30: not built yet; what the train and the hub read of it.
#include "scenes/salon/Screen_30.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_30::TScreen_30() : TNotBuiltScene("30", STATE_SCREEN_30, 130)
{
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_30()
{
    return new TScreen_30();
}
