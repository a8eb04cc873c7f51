// TScreen_03: its least form on the chapter's scene base.
#include "scenes/opening/Screen_03.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"03", STATE_SCREEN_03, TSceneKind::Location, "screen\\screen_03\\", "Screen_03State", "Screen_03State", 103};

} // namespace

TScreen_03::TScreen_03() : TOpeningScene(kInfo)
{
}

TScreen_03::~TScreen_03() = default;

THiddenObjectGame* NewScreen_03()
{
    return new TScreen_03();
}
