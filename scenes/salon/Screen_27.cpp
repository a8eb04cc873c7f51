// TScreen_27, location of state STATE_SCREEN_27: not built yet.
#include "scenes/salon/Screen_27.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_27::TScreen_27() : TNotBuiltScene("27", STATE_SCREEN_27, 127)
{
    SaveBool("m_bWireUsed", m_bWireUsed);
}

THiddenObjectGame* NewScreen_27()
{
    return new TScreen_27();
}
