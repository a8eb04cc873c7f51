// TScreen_13: its least form on the chapter's scene base.
#include "scenes/opening/Screen_13.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"13", STATE_SCREEN_13, TSceneKind::Location, "screen\\screen_13\\", "Screen_13State", "Screen_13State", 113};

} // namespace

TScreen_13::TScreen_13() : TOpeningScene(kInfo)
{
    SaveInt("m_iMaskingTapeUsed", m_iMaskingTapeUsed);
    SaveBool("m_bTrainGoPlayed", m_bTrainGoPlayed);
}

TScreen_13::~TScreen_13() = default;

THiddenObjectGame* NewScreen_13()
{
    return new TScreen_13();
}
