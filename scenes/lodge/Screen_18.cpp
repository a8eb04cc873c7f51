// TScreen_18, location of state STATE_SCREEN_18: not built yet; what the train and the hub read of it.
#include "scenes/lodge/Screen_18.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_18::TScreen_18() : TNotBuiltScene("18", STATE_SCREEN_18, 118)
{
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_18()
{
    return new TScreen_18();
}
