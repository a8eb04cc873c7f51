// TScreen_28, location of state STATE_SCREEN_28: not built yet.
#include "scenes/salon/Screen_28.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_28::TScreen_28() : TNotBuiltScene("28", STATE_SCREEN_28, 128)
{
    SaveBool("m_bWireUsed", m_bWireUsed);
    SaveBool("m_bGlove2Used", m_bGlove2Used);
}

THiddenObjectGame* NewScreen_28()
{
    return new TScreen_28();
}
