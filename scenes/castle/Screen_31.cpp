// TScreen_31, location of state STATE_SCREEN_31: its least form.
#include "scenes/castle/Screen_31.h"

#include "game/GameStates.h"
#include "scenes/Scenes.h"

TScreen_31::TScreen_31() : TLaterChapterScene(STATE_SCREEN_31, 131, "Screen_31State")
{}

THiddenObjectGame* NewScreen_31()
{
    return new TScreen_31();
}
