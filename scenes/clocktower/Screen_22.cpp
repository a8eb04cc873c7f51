// TScreen_22, location of state STATE_SCREEN_22: not built yet.
#include "scenes/clocktower/Screen_22.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_22::TScreen_22() : TNotBuiltScene("22", STATE_SCREEN_22, 122)
{
    SaveBool("m_bHammer2Used", m_bHammer2Used);
    SaveBool("m_bHackSawUsed", m_bHackSawUsed);
}

THiddenObjectGame* NewScreen_22()
{
    return new TScreen_22();
}
