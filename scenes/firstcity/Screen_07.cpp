// TScreen_07, location of state STATE_SCREEN_07: its least form.
#include "scenes/firstcity/Screen_07.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_07::TScreen_07() : TLaterChapterScene(STATE_SCREEN_07, 107, "Screen_07State")
{
    SavedFlag("m_bCoinTaken", &m_bCoinTaken);
}

THiddenObjectGame* NewScreen_07()
{
    return new TScreen_07();
}
