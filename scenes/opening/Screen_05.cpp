// TScreen_05: its least form on the chapter's scene base.
#include "scenes/opening/Screen_05.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"05", STATE_SCREEN_05, TSceneKind::Location, "screen\\Screen_05\\", "Screen_05State", "Screen_05State", 105};

} // namespace

TScreen_05::TScreen_05() : TOpeningScene(kInfo)
{
    SaveBool("m_bTrailer1Shown", m_bTrailer1Shown);
    SaveBool("m_bPostageStampTaken", m_bPostageStampTaken);
}

TScreen_05::~TScreen_05() = default;

THiddenObjectGame* NewScreen_05()
{
    return new TScreen_05();
}
