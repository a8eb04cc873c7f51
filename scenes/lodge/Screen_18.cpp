// TScreen_18, location of state STATE_SCREEN_18: its least form.
#include "scenes/lodge/Screen_18.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_18::TScreen_18() : TLaterChapterScene(STATE_SCREEN_18, 118, "Screen_18State")
{
    SavedFlag("m_bTrailer1Played", &m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_18()
{
    return new TScreen_18();
}
