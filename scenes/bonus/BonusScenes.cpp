#include "scenes/bonus/BonusScenes.h"

#include "game/GameApp.h"
#include "game/HiddenObjectGame.h"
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
