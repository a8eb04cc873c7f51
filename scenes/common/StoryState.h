#pragma once
// The story-state reader: what a scene reads of another scene's progress (of its own chapter
// or another), and what the hub and the train read of the story, one named question each, so
// that a chapter's folder includes only the scene base, scenes/Scenes.h and its own files.
// Each answer is read from the running game's scene object when asked (nothing is copied, so
// a loaded game's flags-only restore is seen at once); an answer whose scene does not exist
// is false or 0. Names follow the story flags': the owner's member, then its scene number.
namespace StoryState {

// ---- the opening chapter: corridor, post office, cab, stopped car, hub ----
bool DogRunPlayed02();            // TScreen_02 m_bDogRunPlayed: the corridor's dog has run
bool Trailer2Shown02();           // TScreen_02 m_bTrailer2Shown
bool PostageStampTaken05();       // TScreen_05 m_bPostageStampTaken
bool TrainGoPlayed13();           // TScreen_13 m_bTrainGoPlayed: the train has left the station
bool SS2Used14();                 // TScreen_14 m_bSS2Used: the grate's code was seen
bool Trailer2Shown06();           // TScreen_06 m_bTrailer2Shown
bool Trailer3Shown06();           // TScreen_06 m_bTrailer3Shown
bool CatchMorvaynePlayed06();     // TScreen_06 m_b2CatchMorvaynePlayed
bool CatchPiperPlayed06();        // TScreen_06 m_b3CatchPiperPlayed
bool CatchBlackWidowPlayed06();   // TScreen_06 m_b4CatchBlackWidowPlayed

// ---- the first city ----
bool CoinTaken07();               // TScreen_07 m_bCoinTaken
bool Trailer1Shown12();           // TScreen_12 m_bTrailer1Shown: the chapter has turned
bool MarysMedallionUsed12();      // TScreen_12 m_bMarysMedallionUsed
bool PosterClicked08H1();         // TScreen_08H1 m_bPosterClicked: the stand's poster was opened
int CurState08P1();               // the mannequins: 0 props missing, 1 playable, 2 solved, 3 taken
bool MatchesTaken08P2();          // TScreen_08P2 m_bMatchesTaken: the posters' reward was taken
int CurState11P1();               // the shadow puzzle: 0 shard missing, 1 playable, 2 solved

// ---- the lodge ----
int CurState17P1();               // the tiles: 0 chains missing, 1 playable, 2 solved, 3 taken
bool PatternChainsUsed17P1();     // TScreen_17P1 m_bPatternChainsUsed
bool Trailer1Played18();          // TScreen_18 m_bTrailer1Played: the stone's cut-scene played
int CurState18P1();               // the mosaic: 0 piece missing, 1 playable, 2 solved, 3 taken
bool MosaicsUsed18P1();           // TScreen_18P1 m_bMosaicsUsed: the missing piece is in

// ---- the clock-tower town ----
bool Hammer2Used20();             // TScreen_20 m_bHammer2Used: the trolleybus's wheel is fixed
int CurState20P1();               // the power panel's step, 0 to 7
bool OldBootUsed21();             // TScreen_21 m_bOldBootUsed
bool LuringPipeUsed21();          // TScreen_21 m_bLuringPipeUsed: the town chapter is finished
bool Z2BellsPlayed23();           // TScreen_23 m_bZ2BellsPlayed: the dome is open
bool BluntKnifeTaken23();         // TScreen_23 m_bBluntKnifeTaken
int CurState23P1();               // the clock faces' step, 0 to 4 (2 or more: solved)
bool ReedPipeTaken24();           // TScreen_24 m_bReedPipeTaken

// ---- the salon ----
bool GrateOpened25();             // TScreen_25 m_bGrateOpened
bool Trailer1Played25();          // TScreen_25 m_bTrailer1Played
int CurState27P1();               // the gate bars: 0 before the wedge, 1 in play, 2 solved
bool BoomAniPlayed29();           // TScreen_29 m_bBoomAniPlayed: the bar's explosion scene played
bool Trailer1Played30();          // TScreen_30 m_bTrailer1Played: the salon chapter is finished

// ---- the castle and the gallery ----
bool Trailer2Played35();          // TScreen_35 m_bTrailer2Played: the main story has ended
bool Trailer1Played36();          // TScreen_36 m_bTrailer1Played
bool Trailer1Played37();          // TScreen_37 m_bTrailer1Played
bool LaceClicked37();             // TScreen_37 m_bLaceClicked
bool LaceTaken37();               // TScreen_37 m_bLaceTaken
bool BlueBeardSilhouetteUsed37(); // TScreen_37 m_bBlueBeardSilhoutteUsed
bool MorvayneSilhouetteUsed37();  // TScreen_37 m_bMorvayneSilhouetteUsed
bool PiperSilhouetteUsed37();     // TScreen_37 m_bPiperSilhouetteUsed
bool BlackWidowSilhouetteUsed37(); // TScreen_37 m_bBlackWidowSilhouetteUsed

// ---- the tester profile's starts: the only writes across chapters ----
// The opening chapter played as far as the later chapters need it: the hub's two cut-scenes,
// the corridor's second, the train gone from the station.
void SetOpeningChapterPlayedForTester();
// The first two villains caught in the hub (Morvayne, the Piper).
void SetFirstCatchesPlayedForTester();
// The lodge's stone cut-scene played, so the hub starts at the first villain catch.
void SetLodgeTrailerPlayedForTester();

} // namespace StoryState
