// TScreen_36, location of state STATE_SCREEN_36: not built yet; what the train and the hub read of it.
#include "scenes/castle/Screen_36.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_36::TScreen_36() : TNotBuiltScene("36", STATE_SCREEN_36, 136)
{
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_36()
{
    return new TScreen_36();
}
