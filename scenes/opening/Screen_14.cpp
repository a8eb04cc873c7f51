// TScreen_14: its least form on the chapter's scene base.
#include "scenes/opening/Screen_14.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"14", STATE_SCREEN_14, TSceneKind::Location, "screen\\screen_14\\", "Screen_14State", "Screen_14State", 114};

} // namespace

TScreen_14::TScreen_14() : TOpeningScene(kInfo)
{
}

TScreen_14::~TScreen_14() = default;

THiddenObjectGame* NewScreen_14()
{
    return new TScreen_14();
}
