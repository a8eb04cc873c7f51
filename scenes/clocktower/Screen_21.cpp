// TScreen_21, location of state STATE_SCREEN_21: not built yet; what the train and the hub read of it.
#include "scenes/clocktower/Screen_21.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_21::TScreen_21() : TNotBuiltScene("21", STATE_SCREEN_21, 121)
{
    SaveBool("m_bLuringPipeUsed", m_bLuringPipeUsed);
}

THiddenObjectGame* NewScreen_21()
{
    return new TScreen_21();
}
