// TScreen_04: its least form on the chapter's scene base.
#include "scenes/opening/Screen_04.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"04", STATE_SCREEN_04, TSceneKind::Location, "screen\\Screen_04\\", "Screen_04State", "Screen_04State", 104};

} // namespace

TScreen_04::TScreen_04() : TOpeningScene(kInfo)
{
    SaveBool("m_bCoalUsed", m_bCoalUsed);
    SaveBool("m_bMaskingTapeUsed", m_bMaskingTapeUsed);
}

TScreen_04::~TScreen_04() = default;

THiddenObjectGame* NewScreen_04()
{
    return new TScreen_04();
}
