// TScreen_08P2, puzzle of state STATE_SCREEN_08P2: not built yet.
#include "game/GameStates.h"
#include "scenes/Scenes.h"
#include "scenes/common/NotBuiltScene.h"

THiddenObjectGame* NewScreen_08P2()
{
    return new TNotBuiltScene("08P2", STATE_SCREEN_08P2, 1083, STATE_SCREEN_08);
}
