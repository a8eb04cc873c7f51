// TScreen_04P1: its least form on the chapter's scene base.
#include "scenes/opening/Screen_04P1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"04P1", STATE_SCREEN_04P1, TSceneKind::Puzzle, "screen\\Screen_04_p1\\", "Screen_04P1_State", "Screen_04P1", 1041};

} // namespace

TScreen_04P1::TScreen_04P1() : TOpeningScene(kInfo)
{
}

TScreen_04P1::~TScreen_04P1() = default;

THiddenObjectGame* NewScreen_04P1()
{
    return new TScreen_04P1();
}
