// TScreen_08H1, hidden-object scene of state STATE_SCREEN_08H1: not built yet; what the theatre
// square reads of it.
#include "scenes/firstcity/Screen_08H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_08H1::TScreen_08H1() : TNotBuiltScene("08H1", STATE_SCREEN_08H1, 1081, STATE_SCREEN_08)
{
    SaveBool("m_bPosterClicked", m_bPosterClicked);
}

THiddenObjectGame* NewScreen_08H1()
{
    return new TScreen_08H1();
}
