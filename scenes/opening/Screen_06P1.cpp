// TScreen_06P1: its least form on the chapter's scene base.
#include "scenes/opening/Screen_06P1.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

namespace {

const TSceneInfo kInfo = {"06P1", STATE_SCREEN_06P1, TSceneKind::Puzzle, "screen\\screen_06_p1\\", "SCREEN_06P1_State", "Screen_06P1", 1061};

} // namespace

TScreen_06P1::TScreen_06P1() : TOpeningScene(kInfo)
{
}

TScreen_06P1::~TScreen_06P1() = default;

bool TScreen_06P1::IsOneFlagPlaced() const
{
    return false;
}

bool TScreen_06P1::AreBothFlagsPlaced() const
{
    return false;
}

THiddenObjectGame* NewScreen_06P1()
{
    return new TScreen_06P1();
}
