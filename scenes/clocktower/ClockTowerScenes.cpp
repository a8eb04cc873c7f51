/*
 * Helpers for the tools and hints of the town's scenes. A used item is let go from the cursor and,
 * at its last use, leaves the inventory. For hints, an open zoom answers first, and otherwise the
 * first zoom with work is pointed at. The last-use tests read flags from several scene objects,
 * and an absent scene counts as not used yet.
 */
#include "scenes/clocktower/ClockTowerScenes.h"

#include "game/GameApp.h"
#include "game/GameStates.h"
#include "scenes/clocktower/Screen_20.h"
#include "scenes/clocktower/Screen_20P1.h"
#include "scenes/clocktower/Screen_21.h"
#include "scenes/clocktower/Screen_22.h"
#include "scenes/clocktower/Screen_24.h"
#include "scenes/common/ChapterScene.h"

void ReleaseSharedItem(const std::string& inventoryWidgetName, bool lastUse)
{
    GameApp* app = TChapterScene::App();
    if (!app)
        return;
    // The cursor is emptied in both cases; the inventory entry survives unless this was the last
    // use.
    app->GameCursor().CancelDropCheck();
    app->GameCursor().AttachWidget(nullptr, 0, true);
    if (lastUse)
        app->Inventory().RemoveItem(inventoryWidgetName);
}

bool HintInOpenZoom(const std::vector<TZoomHint>& zooms, bool& used)
{
    for (const TZoomHint& z : zooms)
        if (z.open) {
            // The return value says only that a zoom was open; the hint's own result travels
            // through used.
            used = z.hint();
            return true;
        }
    return false;
}

bool HintAtZoomWithWork(TChapterScene& scene, const std::vector<TZoomHint>& zooms)
{
    for (size_t k = 0; k < zooms.size(); ++k)
        if (zooms[k].hasWork) {
            // List order gives the zoom number: index 0 points at Target_zoom_1.
            scene.HintToWidget("Target_zoom_" + std::to_string(k + 1));
            return true;
        }
    return false;
}

bool HammerUsedEverywhere()
{
    const auto* s20 = TChapterScene::SceneAt<TScreen_20>(STATE_SCREEN_20);
    const auto* s22 = TChapterScene::SceneAt<TScreen_22>(STATE_SCREEN_22);
    const auto* s24 = TChapterScene::SceneAt<TScreen_24>(STATE_SCREEN_24);
    return s20 && s22 && s24 && s20->m_bHammer2Used && s22->m_bHammer2Used && s24->m_bHammerUsed;
}

bool HackSawUsedEverywhere()
{
    const auto* s20 = TChapterScene::SceneAt<TScreen_20>(STATE_SCREEN_20);
    const auto* s22 = TChapterScene::SceneAt<TScreen_22>(STATE_SCREEN_22);
    return s20 && s22 && s20->m_bHackSawUsed && s22->m_bHackSawUsed;
}

bool NippersUsedEverywhere()
{
    const auto* p = TChapterScene::SceneAt<TScreen_20P1>(STATE_SCREEN_20P1);
    const auto* s21 = TChapterScene::SceneAt<TScreen_21>(STATE_SCREEN_21);
    return p && s21 && p->m_bCut2Playing && s21->m_bTongs2Used;
}
