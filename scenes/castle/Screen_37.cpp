// TScreen_37, location of state STATE_SCREEN_37: not built yet; what the train and the hub read of it.
#include "scenes/castle/Screen_37.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_37::TScreen_37() : TNotBuiltScene("37", STATE_SCREEN_37, 137)
{
    SaveBool("m_bLaceClicked", m_bLaceClicked);
    SaveBool("m_bLaceTaken", m_bLaceTaken);
    SaveBool("m_bBlueBeardSilhoutteUsed", m_bBlueBeardSilhoutteUsed);
    SaveBool("m_bMorvayneSilhouetteUsed", m_bMorvayneSilhouetteUsed);
    SaveBool("m_bPiperSilhouetteUsed", m_bPiperSilhouetteUsed);
    SaveBool("m_bBlackWidowSilhouetteUsed", m_bBlackWidowSilhouetteUsed);
    SaveBool("m_bTrailer1Played", m_bTrailer1Played);
}

THiddenObjectGame* NewScreen_37()
{
    return new TScreen_37();
}
