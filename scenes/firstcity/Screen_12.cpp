// TScreen_12, location of state STATE_SCREEN_12: not built yet; what the train and the hub read of it.
#include "scenes/firstcity/Screen_12.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_12::TScreen_12() : TNotBuiltScene("12", STATE_SCREEN_12, 112)
{
    SaveBool("m_bMarysMedallionUsed", m_bMarysMedallionUsed);
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
}

THiddenObjectGame* NewScreen_12()
{
    return new TScreen_12();
}
