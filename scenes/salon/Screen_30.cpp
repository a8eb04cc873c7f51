// TScreen_30, location of state STATE_SCREEN_30: its least form.
#include "scenes/salon/Screen_30.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_30::TScreen_30() : TLaterChapterScene(STATE_SCREEN_30, 130, "Screen_30State")
{
    SavedFlag("m_bTrailer1Played", &m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_30()
{
    return new TScreen_30();
}
