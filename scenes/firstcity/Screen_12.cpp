// TScreen_12, location of state STATE_SCREEN_12: its least form.
#include "scenes/firstcity/Screen_12.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_12::TScreen_12() : TLaterChapterScene(STATE_SCREEN_12, 112, "Screen_12State")
{
    SavedFlag("m_bMarysMedallionUsed", &m_bMarysMedallionUsed);
    SavedFlag("m_bTrailer1Shown", &m_bTrailer1Shown);
}

THiddenObjectGame* NewScreen_12()
{
    return new TScreen_12();
}
