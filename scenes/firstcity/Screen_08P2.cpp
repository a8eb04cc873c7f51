// TScreen_08P2, puzzle of state STATE_SCREEN_08P2: not built yet; what the theatre square reads
// of it.
#include "scenes/firstcity/Screen_08P2.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_08P2::TScreen_08P2() : TNotBuiltScene("08P2", STATE_SCREEN_08P2, 1083, STATE_SCREEN_08)
{
    SaveBool("m_bMatchesTaken", m_bMatchesTaken);
}

THiddenObjectGame* NewScreen_08P2()
{
    return new TScreen_08P2();
}
