// TScreen_37, location of state STATE_SCREEN_37: its least form.
#include "scenes/castle/Screen_37.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_37::TScreen_37() : TLaterChapterScene(STATE_SCREEN_37, 137, "Screen_37State")
{
    SavedFlag("m_bLaceClicked", &m_bLaceClicked);
    SavedFlag("m_bLaceTaken", &m_bLaceTaken);
    SavedFlag("m_bBlueBeardSilhoutteUsed", &m_bBlueBeardSilhoutteUsed);
    SavedFlag("m_bMorvayneSilhouetteUsed", &m_bMorvayneSilhouetteUsed);
    SavedFlag("m_bPiperSilhouetteUsed", &m_bPiperSilhouetteUsed);
    SavedFlag("m_bBlackWidowSilhouetteUsed", &m_bBlackWidowSilhouetteUsed);
    SavedFlag("m_bTrailer1Played", &m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_37()
{
    return new TScreen_37();
}
