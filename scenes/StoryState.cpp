// The story-state reader's answers. This file sits above the chapters (as Scenes.cpp, which
// creates them, does), so it alone includes the scene classes of every chapter.
#include "scenes/common/StoryState.h"

#include "game/GameStates.h"
#include "scenes/castle/Screen_35.h"
#include "scenes/castle/Screen_36.h"
#include "scenes/castle/Screen_37.h"
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/clocktower/Screen_23.h"
#include "scenes/clocktower/Screen_24.h"
#include "scenes/common/ChapterScene.h"
#include "scenes/firstcity/Screen_07.h"
#include "scenes/firstcity/Screen_08H1.h"
#include "scenes/firstcity/Screen_08P2.h"
#include "scenes/firstcity/Screen_12.h"
#include "scenes/lodge/Screen_17P1.h"
#include "scenes/lodge/Screen_18.h"
#include "scenes/lodge/Screen_18P1.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"
#include "scenes/opening/Screen_14.h"
#include "scenes/salon/Screen_25.h"
#include "scenes/salon/Screen_29.h"
#include "scenes/salon/Screen_30.h"

namespace {

// Scene is deduced from the member pointer: &TScreen_02::m_bDogRunPlayed gives TScreen_02. A flag
// declared in a base class would deduce that base instead, so flags passed here belong to the
// scene class itself.
template <class Scene>
bool Read(int state, bool Scene::*member)
{
    const Scene* s = TChapterScene::SceneAt<Scene>(state);
    // The null test comes first, so a missing scene is never dereferenced. It reads as false, the
    // same answer as a flag not set yet, and callers cannot tell the two apart.
    return s && s->*member;
}

// A scene's progress word (the base's m_iCurState), 0 when the scene does not exist.
int State(int state)
{
    // The progress word lives in the common base, so no concrete class is needed. That is why
    // 08P1, 11P1, 20P1, 23P1 and 27P1 have readers below without their headers being included.
    const THiddenObjectGame* s = TChapterScene::SceneObject(state);
    // A scene that exists with its word still at 0 gives this answer too.
    return s ? s->m_iCurState : 0;
}

} // namespace

namespace StoryState {

// Each reader looks its scene up again on every call, so a flag changed by the setters at the end
// shows in the next answer.
bool DogRunPlayed02() { return Read(STATE_SCREEN_02, &TScreen_02::m_bDogRunPlayed); }
bool Trailer2Shown02() { return Read(STATE_SCREEN_02, &TScreen_02::m_bTrailer2Shown); }
bool PostageStampTaken05() { return Read(STATE_SCREEN_05, &TScreen_05::m_bPostageStampTaken); }
bool TrainGoPlayed13() { return Read(STATE_SCREEN_13, &TScreen_13::m_bTrainGoPlayed); }
bool SS2Used14() { return Read(STATE_SCREEN_14, &TScreen_14::m_bSS2Used); }
bool Trailer2Shown06() { return Read(STATE_SCREEN_06, &TScreen_06::m_bTrailer2Shown); }
bool Trailer3Shown06() { return Read(STATE_SCREEN_06, &TScreen_06::m_bTrailer3Shown); }
// The members of the three catches carry a digit, 2 to 4, which the reader names leave out.
bool CatchMorvaynePlayed06() { return Read(STATE_SCREEN_06, &TScreen_06::m_b2CatchMorvaynePlayed); }
bool CatchPiperPlayed06() { return Read(STATE_SCREEN_06, &TScreen_06::m_b3CatchPiperPlayed); }
bool CatchBlackWidowPlayed06() { return Read(STATE_SCREEN_06, &TScreen_06::m_b4CatchBlackWidowPlayed); }

bool CoinTaken07() { return Read(STATE_SCREEN_07, &TScreen_07::m_bCoinTaken); }
bool Trailer1Shown12() { return Read(STATE_SCREEN_12, &TScreen_12::m_bTrailer1Shown); }
bool MarysMedallionUsed12() { return Read(STATE_SCREEN_12, &TScreen_12::m_bMarysMedallionUsed); }
bool PosterClicked08H1() { return Read(STATE_SCREEN_08H1, &TScreen_08H1::m_bPosterClicked); }
// The CurState readers return the number itself, not a yes or no, so the caller compares it with
// the step it needs.
int CurState08P1() { return State(STATE_SCREEN_08P1); }
bool MatchesTaken08P2() { return Read(STATE_SCREEN_08P2, &TScreen_08P2::m_bMatchesTaken); }
int CurState11P1() { return State(STATE_SCREEN_11P1); }

// 17P1 is read in two ways: its word through the base, and its own flag through the concrete
// class.
int CurState17P1() { return State(STATE_SCREEN_17P1); }
bool PatternChainsUsed17P1() { return Read(STATE_SCREEN_17P1, &TScreen_17P1::m_bPatternChainsUsed); }
bool Trailer1Played18() { return Read(STATE_SCREEN_18, &TScreen_18::m_bTrailer1Played); }
int CurState18P1() { return State(STATE_SCREEN_18P1); }
bool MosaicsUsed18P1() { return Read(STATE_SCREEN_18P1, &TScreen_18P1::m_bMosaicsUsed); }

bool Hammer2Used20() { return Read(STATE_SCREEN_20, &TScreen_20::m_bHammer2Used); }
int CurState20P1() { return State(STATE_SCREEN_20P1); }
bool OldBootUsed21() { return Read(STATE_SCREEN_21, &TScreen_21::m_bOldBootUsed); }
bool LuringPipeUsed21() { return Read(STATE_SCREEN_21, &TScreen_21::m_bLuringPipeUsed); }
bool Z2BellsPlayed23() { return Read(STATE_SCREEN_23, &TScreen_23::m_bZ2BellsPlayed); }
bool BluntKnifeTaken23() { return Read(STATE_SCREEN_23, &TScreen_23::m_bBluntKnifeTaken); }
int CurState23P1() { return State(STATE_SCREEN_23P1); }
bool ReedPipeTaken24() { return Read(STATE_SCREEN_24, &TScreen_24::m_bReedPipeTaken); }

bool GrateOpened25() { return Read(STATE_SCREEN_25, &TScreen_25::m_bGrateOpened); }
// Several scene classes have a member of this name. The compiler does not check that the state id
// belongs to the class, so a copied line needs both changed together.
bool Trailer1Played25() { return Read(STATE_SCREEN_25, &TScreen_25::m_bTrailer1Played); }
int CurState27P1() { return State(STATE_SCREEN_27P1); }
bool BoomAniPlayed29() { return Read(STATE_SCREEN_29, &TScreen_29::m_bBoomAniPlayed); }
bool Trailer1Played30() { return Read(STATE_SCREEN_30, &TScreen_30::m_bTrailer1Played); }

bool Trailer2Played35() { return Read(STATE_SCREEN_35, &TScreen_35::m_bTrailer2Played); }
bool Trailer1Played36() { return Read(STATE_SCREEN_36, &TScreen_36::m_bTrailer1Played); }
bool Trailer1Played37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bTrailer1Played); }
bool LaceClicked37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bLaceClicked); }
bool LaceTaken37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bLaceTaken); }
// The member is spelled differently from the reader, so a search for one spelling misses the
// other.
bool BlueBeardSilhouetteUsed37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bBlueBeardSilhoutteUsed); }
bool MorvayneSilhouetteUsed37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bMorvayneSilhouetteUsed); }
bool PiperSilhouetteUsed37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bPiperSilhouetteUsed); }
bool BlackWidowSilhouetteUsed37() { return Read(STATE_SCREEN_37, &TScreen_37::m_bBlackWidowSilhouetteUsed); }

// Writes flags only: no cut-scene runs and m_iCurState stays as it was, so the CurState readers
// answer as before. The three scenes are looked up separately, and a missing one skips just its
// own flags.
void SetOpeningChapterPlayedForTester()
{
    // One lookup serves both hub flags, which Trailer2Shown06 and Trailer3Shown06 then report as
    // true.
    if (TScreen_06* hub = TChapterScene::SceneAt<TScreen_06>(STATE_SCREEN_06))
        hub->m_bTrailer2Shown = hub->m_bTrailer3Shown = true;
    if (TScreen_02* corridor = TChapterScene::SceneAt<TScreen_02>(STATE_SCREEN_02))
        corridor->m_bTrailer2Shown = true;
    if (TScreen_13* station = TChapterScene::SceneAt<TScreen_13>(STATE_SCREEN_13))
        station->m_bTrainGoPlayed = true;
}

// Covers catches 2 and 3. The fourth flag is not touched, so CatchBlackWidowPlayed06 keeps its
// answer.
void SetFirstCatchesPlayedForTester()
{
    if (TScreen_06* hub = TChapterScene::SceneAt<TScreen_06>(STATE_SCREEN_06)) {
        hub->m_b2CatchMorvaynePlayed = true;
        hub->m_b3CatchPiperPlayed = true;
    }
}

// Affects Trailer1Played18 alone; the flags and words of 17P1 and 18P1 stay as they are.
void SetLodgeTrailerPlayedForTester()
{
    if (TScreen_18* lodge = TChapterScene::SceneAt<TScreen_18>(STATE_SCREEN_18))
        lodge->m_bTrailer1Played = true;
}

} // namespace StoryState
