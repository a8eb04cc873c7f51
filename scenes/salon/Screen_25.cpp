// TScreen_25, location of state STATE_SCREEN_25: its least form.
#include "scenes/salon/Screen_25.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_25::TScreen_25() : TLaterChapterScene(STATE_SCREEN_25, 125, "Screen_25State")
{
    SavedFlag("m_bTrailer1Played", &m_bTrailer1Played);
    SavedFlag("m_bGrateOpened", &m_bGrateOpened);
}

THiddenObjectGame* NewScreen_25()
{
    return new TScreen_25();
}
