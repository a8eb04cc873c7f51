#include "scenes/clocktower/ClockTowerScenes.h"

#include "game/GameStates.h"
#include "scenes/common/ChapterScene.h"

const TLastUse kHammerUses = {"inventory_hammer2",
                              {{STATE_SCREEN_20, "m_bHammer2Used"},
                               {STATE_SCREEN_22, "m_bHammer2Used"},
                               {STATE_SCREEN_24, "m_bHammerUsed"}}};
const TLastUse kHackSawUses = {"inventory_hack-saw",
                               {{STATE_SCREEN_20, "m_bHackSawUsed"}, {STATE_SCREEN_22, "m_bHackSawUsed"}}};
const TLastUse kNippersUses = {"inventory_tongs2",
                               {{STATE_SCREEN_20P1, "m_bCut2Playing"}, {STATE_SCREEN_21, "m_bTongs2Used"}}};

const TLastUse kHammerUses = {"inventory_hammer2",
                              {{STATE_SCREEN_20, "m_bHammer2Used"},
                               {STATE_SCREEN_22, "m_bHammer2Used"},
                               {STATE_SCREEN_24, "m_bHammerUsed"}}};
const TLastUse kHackSawUses = {"inventory_hack-saw",
                               {{STATE_SCREEN_20, "m_bHackSawUsed"}, {STATE_SCREEN_22, "m_bHackSawUsed"}}};
const TLastUse kNippersUses = {"inventory_tongs2",
                               {{STATE_SCREEN_20P1, "m_bCut2Playing"}, {STATE_SCREEN_21, "m_bTongs2Used"}}};

bool HintInOpenZoom(const std::vector<TZoomHint>& zooms, bool& used)
{
    for (const TZoomHint& z : zooms)
        if (z.open) {
            used = z.hint();
            return true;
        }
    return false;
}

bool HintAtZoomWithWork(TChapterScene& scene, const std::vector<TZoomHint>& zooms)
{
    for (size_t k = 0; k < zooms.size(); ++k)
        if (zooms[k].hasWork) {
            scene.HintToWidget("Target_zoom_" + std::to_string(k + 1));
            return true;
        }
    return false;
}
