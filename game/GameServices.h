#pragma once
// Story flags the game-wide progress questions read. The flags are members of the scene
// classes, which live above the game layer: the scenes install a reader at start-up;
// without one every flag reads false.
struct TStoryFlags {
    bool trailer3Shown06 = false;        // H3: TScreen_06 m_bTrailer3Shown
    bool trailer2Shown06 = false;        // H2: TScreen_06 m_bTrailer2Shown
    bool catchMorvaynePlayed06 = false;  // C2: TScreen_06 m_b2CatchMorvaynePlayed
    bool catchPiperPlayed06 = false;     // C3: TScreen_06 m_b3CatchPiperPlayed
    bool catchBlackWidowPlayed06 = false; // C4: TScreen_06 m_b4CatchBlackWidowPlayed
    bool trailer2Shown02 = false;        // T2: TScreen_02 m_bTrailer2Shown
    bool trainGoPlayed13 = false;        // G: TScreen_13 m_bTrainGoPlayed
    bool trailer1Played25 = false;       // A: TScreen_25 m_bTrailer1Played
    bool trailer1Played36 = false;       // B: TScreen_36 m_bTrailer1Played
    bool postageStampTaken05 = false;    // S: TScreen_05 m_bPostageStampTaken
    bool luringPipeUsed21 = false;       // TScreen_21 m_bLuringPipeUsed
    bool trailer1Played30 = false;       // TScreen_30 m_bTrailer1Played
    bool trailer2Played35 = false;       // TScreen_35 m_bTrailer2Played (main story ended)
    bool coinTaken07 = false;            // TScreen_07 m_bCoinTaken
};

using TStoryFlagReader = TStoryFlags (*)();
// Installs the reader (null removes it).
void InstallStoryFlagReader(TStoryFlagReader reader);
TStoryFlags ReadStoryFlags();
// The reader installed (null: none).
TStoryFlagReader InstalledStoryFlagReader();
