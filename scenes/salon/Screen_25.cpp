// TScreen_25, location of state STATE_SCREEN_25: not built yet; what the train and the hub read of it.
#include "scenes/salon/Screen_25.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_25::TScreen_25() : TNotBuiltScene("25", STATE_SCREEN_25, 125)
{
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
    SaveBool("m_bGrateOpened", m_bGrateOpened);
}

THiddenObjectGame* NewScreen_25()
{
    return new TScreen_25();
}
