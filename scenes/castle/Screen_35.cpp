// TScreen_35, location of state STATE_SCREEN_35: its least form.
#include "scenes/castle/Screen_35.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_35::TScreen_35() : TLaterChapterScene(STATE_SCREEN_35, 135, "Screen_35State")
{
    SavedFlag("m_bTrailer2Played", &m_bTrailer2Played);
}

THiddenObjectGame* NewScreen_35()
{
    return new TScreen_35();
}
