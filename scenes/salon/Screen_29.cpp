// TScreen_29, location of state STATE_SCREEN_29: not built yet.
#include "scenes/salon/Screen_29.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_29::TScreen_29() : TNotBuiltScene("29", STATE_SCREEN_29, 129)
{
    SaveBool("m_bLens2Used", m_bLens2Used);
    SaveBool("m_bGloveUsed", m_bGloveUsed);
    SaveBool("m_bBoomAniPlayed", m_bBoomAniPlayed);
}

THiddenObjectGame* NewScreen_29()
{
    return new TScreen_29();
}
