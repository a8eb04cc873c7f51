// TScreen_02H1: its least form on the chapter's scene base.
#include "scenes/opening/Screen_02H1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"02H1", STATE_SCREEN_02H1, TSceneKind::HiddenObject, "screen\\Screen_02_h1\\", "Screen_02H1State", "Screen_02H1State", 1021};

} // namespace

TScreen_02H1::TScreen_02H1() : TOpeningScene(kInfo)
{
}

TScreen_02H1::~TScreen_02H1() = default;

THiddenObjectGame* NewScreen_02H1()
{
    return new TScreen_02H1();
}
