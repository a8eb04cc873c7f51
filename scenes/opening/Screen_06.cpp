// TScreen_06: its least form on the chapter's scene base.
#include "scenes/opening/Screen_06.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"06", STATE_SCREEN_06, TSceneKind::Location, "screen\\Screen_06\\", "Screen_06State", "Screen_06State", 106};

} // namespace

TScreen_06::TScreen_06() : TOpeningScene(kInfo)
{
    SaveBool("m_bTrailer2Shown", m_bTrailer2Shown);
    SaveBool("m_bTrailer3Shown", m_bTrailer3Shown);
    SaveBool("m_b2CatchMorvaynePlayed", m_b2CatchMorvaynePlayed);
    SaveBool("m_b3CatchPiperPlayed", m_b3CatchPiperPlayed);
    SaveBool("m_b4CatchBlackWidowPlayed", m_b4CatchBlackWidowPlayed);
}

TScreen_06::~TScreen_06() = default;

THiddenObjectGame* NewScreen_06()
{
    return new TScreen_06();
}
