// TScreen_40, location of state STATE_SCREEN_40: its least form.
#include "scenes/bonus/Screen_40.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_40::TScreen_40() : TLaterChapterScene(STATE_SCREEN_40, 140, "Screen_40State")
{}

THiddenObjectGame* NewScreen_40()
{
    return new TScreen_40();
}
