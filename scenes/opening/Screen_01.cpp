// TScreen_01: its least form on the chapter's scene base.
#include "scenes/opening/Screen_01.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"01", STATE_SCREEN_01, TSceneKind::Location, "screen\\Screen_01\\", "Screen_01State", "Screen_01State", 101};

} // namespace

TScreen_01::TScreen_01() : TOpeningScene(kInfo)
{
    SaveBool("m_bTutorialStarted", m_bTutorialStarted);
}

TScreen_01::~TScreen_01() = default;

THiddenObjectGame* NewScreen_01()
{
    return new TScreen_01();
}
