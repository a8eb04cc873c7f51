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
