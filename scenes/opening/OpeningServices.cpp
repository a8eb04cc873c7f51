#include "scenes/opening/OpeningServices.h"

#include "game/GameApp.h"
#include "game/GameServices.h"
#include "game/GameStates.h"
#include "game/ui/InGameMenu.h"
#include "scenes/LaterChapterFlags.h"
#include "scenes/opening/Screen_02.h"
#include "scenes/opening/Screen_05.h"
#include "scenes/opening/Screen_06.h"
#include "scenes/opening/Screen_13.h"

namespace {

TStoryFlags ReadOpeningFlags()
{
    TStoryFlags f;
    if (const auto* s06 = TChapterScene::SceneAt<const TScreen_06>(STATE_SCREEN_06)) {
        f.trailer3Shown06 = s06->m_bTrailer3Shown;
        f.trailer2Shown06 = s06->m_bTrailer2Shown;
        f.catchMorvaynePlayed06 = s06->m_b2CatchMorvaynePlayed;
        f.catchPiperPlayed06 = s06->m_b3CatchPiperPlayed;
        f.catchBlackWidowPlayed06 = s06->m_b4CatchBlackWidowPlayed;
    }
    if (const auto* s02 = TChapterScene::SceneAt<const TScreen_02>(STATE_SCREEN_02))
        f.trailer2Shown02 = s02->m_bTrailer2Shown;
    if (const auto* s13 = TChapterScene::SceneAt<const TScreen_13>(STATE_SCREEN_13))
        f.trainGoPlayed13 = s13->m_bTrainGoPlayed;
    if (const auto* s05 = TChapterScene::SceneAt<const TScreen_05>(STATE_SCREEN_05))
        f.postageStampTaken05 = s05->m_bPostageStampTaken;
    ReadLaterChapterStoryFlags(f);
    return f;
}

} // namespace

void InstallOpeningServices()
{
    InstallStoryFlagReader(&ReadOpeningFlags);
    SetMapLayoutPathProvider([] {
        const GameApp* app = GetGameApp();
        return app ? app->GetMapLayoutPath() : std::string();
    });
}
