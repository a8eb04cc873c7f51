// TScreen_04P2: its least form on the chapter's scene base.
#include "scenes/opening/Screen_04P2.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"04P2", STATE_SCREEN_04P2, TSceneKind::Puzzle, "screen\\Screen_04_p2\\", "Screen_04P2_State", "Screen_04P2", 1042};

} // namespace

TScreen_04P2::TScreen_04P2() : TOpeningScene(kInfo)
{
}

TScreen_04P2::~TScreen_04P2() = default;

THiddenObjectGame* NewScreen_04P2()
{
    return new TScreen_04P2();
}
