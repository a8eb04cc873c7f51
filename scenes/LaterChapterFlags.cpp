/*
 * Copies one progress flag from each of six scenes into the caller's TStoryFlags, looking the
 * scenes up by state id on every call. Nothing is cached, so the result is a snapshot of that
 * moment.
 */
#include "scenes/LaterChapterFlags.h"

#include "game/GameServices.h"
#include "game/GameStates.h"
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_36.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/salon/Screen_25.h"
#include "scenes/salon/Screen_30.h"

void ReadLaterChapterStoryFlags(TStoryFlags& flags)
{
    // A null lookup skips the assignment rather than writing false, so the struct needs its
    // starting values before the call.
    if (const TScreen_07* s = TChapterScene::SceneAt<TScreen_07>(STATE_SCREEN_07))
        flags.coinTaken07 = s->m_bCoinTaken;
    if (const TScreen_21* s = TChapterScene::SceneAt<TScreen_21>(STATE_SCREEN_21))
        flags.luringPipeUsed21 = s->m_bLuringPipeUsed;
    if (const TScreen_25* s = TChapterScene::SceneAt<TScreen_25>(STATE_SCREEN_25))
        flags.trailer1Played25 = s->m_bTrailer1Played;
    if (const TScreen_30* s = TChapterScene::SceneAt<TScreen_30>(STATE_SCREEN_30))
        flags.trailer1Played30 = s->m_bTrailer1Played;
    if (const TScreen_35* s = TChapterScene::SceneAt<TScreen_35>(STATE_SCREEN_35))
        flags.trailer2Played35 = s->m_bTrailer2Played;
    if (const TScreen_36* s = TChapterScene::SceneAt<TScreen_36>(STATE_SCREEN_36))
        flags.trailer1Played36 = s->m_bTrailer1Played;
}
