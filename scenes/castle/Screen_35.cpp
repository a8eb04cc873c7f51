// TScreen_35, location of state STATE_SCREEN_35: not built yet; what the train and the hub read of it.
#include "scenes/castle/Screen_35.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_35::TScreen_35() : TNotBuiltScene("35", STATE_SCREEN_35, 135)
{
    SaveBool("m_bZ1WinPlayed", m_bZ1WinPlayed);
    SaveBool("m_bTorchlightTaken", m_bTorchlightTaken);
    SaveBool("m_bTrailer2Played", m_bTrailer2Played);
}

THiddenObjectGame* NewScreen_35()
{
    return new TScreen_35();
}
