// TScreen_26, location of state STATE_SCREEN_26: its least form.
#include "scenes/salon/Screen_26.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_26::TScreen_26() : TLaterChapterScene(STATE_SCREEN_26, 126, "Screen_26State")
{}

THiddenObjectGame* NewScreen_26()
{
    return new TScreen_26();
}
