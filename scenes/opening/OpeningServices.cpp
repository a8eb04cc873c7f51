/*
 * Gives the game layer two callbacks to pull data from the chapter. One copies story flags from
 * StoryState into a fresh struct; the other asks the application for the map layout path. Both
 * read their source when called, so a result is a snapshot that goes stale as the story moves on.
 */
#include "scenes/opening/OpeningServices.h"

#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/GameStates.h"
#include "game/ui/InGameMenu.h"
#include "scenes/common/StoryState.h"

namespace {

TStoryFlags ReadOpeningFlags()
{
    // A flag that is not copied below keeps the struct's own initial value.
    TStoryFlags f;
    f.trailer3Shown06 = StoryState::Trailer3Shown06();
    f.trailer2Shown06 = StoryState::Trailer2Shown06();
    f.catchMorvaynePlayed06 = StoryState::CatchMorvaynePlayed06();
    f.catchPiperPlayed06 = StoryState::CatchPiperPlayed06();
    f.catchBlackWidowPlayed06 = StoryState::CatchBlackWidowPlayed06();
    f.trailer2Shown02 = StoryState::Trailer2Shown02();
    f.trainGoPlayed13 = StoryState::TrainGoPlayed13();
    f.trailer1Played25 = StoryState::Trailer1Played25();
    f.trailer1Played36 = StoryState::Trailer1Played36();
    f.postageStampTaken05 = StoryState::PostageStampTaken05();
    f.luringPipeUsed21 = StoryState::LuringPipeUsed21();
    f.trailer1Played30 = StoryState::Trailer1Played30();
    f.trailer2Played35 = StoryState::Trailer2Played35();
    f.coinTaken07 = StoryState::CoinTaken07();
    return f;
}

} // namespace

void InstallOpeningServices()
{
    InstallStoryFlagReader(&ReadOpeningFlags);
    SetMapLayoutPathProvider([] {
        // Without an application the path is an empty string.
        const GameApp* app = GetGameApp();
        return app ? app->GetMapLayoutPath() : std::string();
    });
}
