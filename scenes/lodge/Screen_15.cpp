// TScreen_15, location of state STATE_SCREEN_15: its least form.
#include "scenes/lodge/Screen_15.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_15::TScreen_15() : TLaterChapterScene(STATE_SCREEN_15, 115, "Screen_15State")
{}

THiddenObjectGame* NewScreen_15()
{
    return new TScreen_15();
}
