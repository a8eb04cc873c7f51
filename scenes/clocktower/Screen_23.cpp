// TScreen_23, location of state STATE_SCREEN_23: not built yet.
#include "scenes/clocktower/Screen_23.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_23::TScreen_23() : TNotBuiltScene("23", STATE_SCREEN_23, 123)
{
    SaveBool("m_bZ2BellsPlayed", m_bZ2BellsPlayed);
    SaveBool("m_bBluntKnifeTaken", m_bBluntKnifeTaken);
}

THiddenObjectGame* NewScreen_23()
{
    return new TScreen_23();
}
