// TScreen_02: its least form on the chapter's scene base.
#include "scenes/opening/Screen_02.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"02", STATE_SCREEN_02, TSceneKind::Location, "screen\\screen_02\\", "Screen_02State", "Screen_02State", 102};

} // namespace

TScreen_02::TScreen_02() : TOpeningScene(kInfo)
{
    SaveBool("m_bTrailer2Shown", m_bTrailer2Shown);
    SaveBool("m_bDogRunPlayed", m_bDogRunPlayed);
}

TScreen_02::~TScreen_02() = default;

THiddenObjectGame* NewScreen_02()
{
    return new TScreen_02();
}
