// TScreen_24, location of state STATE_SCREEN_24: not built yet.
#include "scenes/clocktower/Screen_24.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_24::TScreen_24() : TNotBuiltScene("24", STATE_SCREEN_24, 124)
{
    SaveBool("m_bHammerUsed", m_bHammerUsed);
    SaveBool("m_bReedPipeTaken", m_bReedPipeTaken);
}

THiddenObjectGame* NewScreen_24()
{
    return new TScreen_24();
}
