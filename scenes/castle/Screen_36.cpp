// TScreen_36, location of state STATE_SCREEN_36: its least form.
#include "scenes/castle/Screen_36.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_36::TScreen_36() : TLaterChapterScene(STATE_SCREEN_36, 136, "Screen_36State")
{
    SavedFlag("m_bTrailer1Played", &m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_36()
{
    return new TScreen_36();
}
