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

void AddCarriedPieces(TChapterScene& scene, const TCarriedPiece* first, const TCarriedPiece* last)
{
    for (const TCarriedPiece* p = first; p != last; ++p)
        scene.AddUsableObject(p->piece, p->place, true, TChapterScene::kCursorHand, false, false);
}

void SayCarriedPieceLine(const TChapterScene& scene, const TCarriedPiece* first, const TCarriedPiece* last,
                         const std::string& clicked)
{
    for (const TCarriedPiece* p = first; p != last; ++p)
        if (clicked == p->place)
            TChapterScene::Say(scene.Line(p->line));
}

void FitCarriedPiece(TChapterScene& scene, const TCarriedPiece* first, const TCarriedPiece* last,
                     const std::string& piece, const std::string& place)
{
    for (const TCarriedPiece* p = first; p != last; ++p) {
        if (piece != p->piece || place != p->place)
            continue;
        std::string name = p->animation;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            name.erase(name.size() - 4);
        if (!scene.PlaySavedAnimation(name))
            scene.PlaySceneAnimation(p->animation, nullptr, false);
        scene.MakeHiddenObjectAccessible(p->frees);
        scene.ClearHiddenObjectDependency(p->frees);
        return;
    }
}
