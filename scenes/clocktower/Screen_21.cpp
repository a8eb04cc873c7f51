// TScreen_21, location of state STATE_SCREEN_21: its least form.
#include "scenes/clocktower/Screen_21.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_21::TScreen_21() : TLaterChapterScene(STATE_SCREEN_21, 121, "Screen_21State")
{
    SavedFlag("m_bLuringPipeUsed", &m_bLuringPipeUsed);
}

THiddenObjectGame* NewScreen_21()
{
    return new TScreen_21();
}
