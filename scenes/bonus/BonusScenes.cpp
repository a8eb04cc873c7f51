/*
 * Drives hidden-object scenes from a table of carried pieces. The rows of the current list are
 * registered as usable objects, a click on a place looks up its line, and a matching drop plays
 * the row's animation and frees its entry. Rows marked hiddenUntilUsed are kept invisible by the
 * particle update until that drop.
 */
#include "scenes/bonus/BonusScenes.h"

#include "game/GameApp.h"
#include "game/HiddenObjectGame.h"
#include "scenes/common/ChapterScene.h"
#include "sound/SoundEffects.h"
#include "sound/Voice.h"

#include <algorithm>

bool HasPickable(THiddenObjectGame& scene, const std::string& widgetName)
{
    const auto& p = scene.Pickables();
    return std::any_of(p.begin(), p.end(), [&](const auto& o) { return o.widgetName == widgetName; });
}

void PlayRandomSuccess()
{
    if (GameApp* app = GetGameApp(); app && app->SoundEffects())
        app->SoundEffects()->PlayRandomSuccess();
}

void PlayVoiceLine(const std::string& name)
{
    if (GameApp* app = GetGameApp(); app && app->Voice())
        app->Voice()->Play(name, false, 1.0f);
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
        // The first matching row wins; with no match nothing happens.
        return;
    }
}

// The split is clamped to the table: with 7 rows, 4 gives rows 0 to 3 and 4 to 6, while 9 becomes
// 7 and leaves the second list empty. m_pieces is declared first, so its size is already valid
// here.
TCarriedPieceScene::TCarriedPieceScene(const TSceneInfo& info, std::vector<TCarriedPiece> pieces,
                                       size_t firstListPieces)
    : THiddenObjectScene(info), m_pieces(std::move(pieces)), m_firstListPieces(std::min(firstListPieces, m_pieces.size()))
{
}

void TCarriedPieceScene::AddPieces(size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i)
        AddUsableObject(m_pieces[i].piece, m_pieces[i].place, true, kCursorHand, false, false);
}

void TCarriedPieceScene::RegisterObjects()
{
    AddPieces(0, m_firstListPieces);
}

void TCarriedPieceScene::RegisterSecondListObjects()
{
    // Pieces of the first list would otherwise stay usable beside the new ones.
    RemoveAllUsableObjects();
    AddPieces(m_firstListPieces, m_pieces.size());
}

void TCarriedPieceScene::OnSpotClick(hxWidget*, const std::string& name)
{
    for (const TCarriedPiece& p : m_pieces)
        if (name == p.place)
            Say(Line(p.line));
}

void TCarriedPieceScene::OnUsableObjectUsed(TUsableObject& object)
{
    for (const TCarriedPiece& p : m_pieces) {
        if (object.widgetName != p.piece || object.onWidgetName != p.place)
            continue;
        // Saved animations go by short name, so "door_open.xml" is tried as "door_open"; if none
        // is saved, the full file name is played.
        std::string name = p.animation;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            name.erase(name.size() - 4);
        if (!PlaySavedAnimation(name))
            PlaySceneAnimation(p.animation, nullptr, false);
        // Once accessible, the entry no longer meets the hiding test in UpdateSceneParticles, so
        // it stays shown.
        MakeHiddenObjectAccessible(p.frees);
        if (p.hiddenUntilUsed)
            ShowHiddenObject(p.frees);
        ClearHiddenObjectDependency(p.frees);
        break;
    }
    // The base's step runs whether or not a row matched.
    THiddenObjectScene::OnUsableObjectUsed(object);
}

void TCarriedPieceScene::UpdateSceneParticles()
{
    // A thing whose piece is not used yet is out of the picture: a freshly drawn list enters it
    // visible, and its piece's use is what shows it. (A thing clicked is not accessible either
    // while it flies to the list: it stays in sight.)
    bool changed = false;
    for (const TCarriedPiece& p : m_pieces) {
        if (!p.hiddenUntilUsed)
            continue;
        // Testing bVisible means an entry already hidden does not trigger another refresh.
        for (auto& entry : HiddenObjects())
            for (auto& s : entry.sub)
                if (s.widgetName == p.frees && !s.bAccesible && !s.bFound && !s.flightAnimation && s.bVisible) {
                    s.bVisible = false;
                    changed = true;
                }
    }
    if (changed)
        RefreshObjectWidgets();
}
