// TScreen_20, location of state STATE_SCREEN_20: its least form.
#include "scenes/clocktower/Screen_20.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_20::TScreen_20() : TLaterChapterScene(STATE_SCREEN_20, 120, "Screen_20State")
{}

THiddenObjectGame* NewScreen_20()
{
    return new TScreen_20();
}
