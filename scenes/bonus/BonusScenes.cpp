#include "scenes/bonus/BonusScenes.h"

#include "game/GameApp.h"
#include "game/HiddenObjectGame.h"
#include "scenes/common/ChapterScene.h"
#include "sound/SoundEffects.h"
#include "sound/Voice.h"

#include <algorithm>

void RecordLensForDeveloperProfile()
{
    GameApp* app = GetGameApp();
    if (app && (THiddenObjectGame::IsTesterProfile() || THiddenObjectGame::IsCheaterProfile()))
        app->m_bSSPresent = true;
}

bool HasPickable(THiddenObjectGame& scene, const std::string& widgetName)
{
    const auto& p = scene.Pickables();
    return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == widgetName; });
}

void PlayRandomSuccess()
{
    if (GameApp* app = GetGameApp(); app && app->m_pSoundEffects)
        app->m_pSoundEffects->PlayRandomSuccess();
}

void PlayVoiceLine(const std::string& name)
{
    if (GameApp* app = GetGameApp(); app && app->m_pVoice)
        app->m_pVoice->Play(name, false, 1.0f);
}

void FreeEntryOfPiece(TChapterScene& scene, const TCarriedPiece* rows, size_t count, const std::string& piece,
                      const std::string& place)
{
    for (size_t i = 0; i < count; ++i) {
        const TCarriedPiece& p = rows[i];
        if (piece != p.piece || place != p.place)
            continue;
        scene.PlaySceneAnimation(p.animation, nullptr, false);
        scene.MakeHiddenObjectAccessible(p.frees);
        scene.ClearHiddenObjectDependency(p.frees);
        return;
    }
}
