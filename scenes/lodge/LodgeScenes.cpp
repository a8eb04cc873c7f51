#include "scenes/lodge/LodgeScenes.h"

#include "game/GameStates.h"

const TLastUse kScissorsUses = {"inventory_scissors",
                                {{STATE_SCREEN_15, "m_bScissorsUsed"},
                                 {STATE_SCREEN_17, "m_bScissorsUsed"},
                                 {STATE_SCREEN_19, "m_bScissorsUsed"}}};
const TLastUse kTongsUses = {"inventory_tongs",
                             {{STATE_SCREEN_18, "m_bTongsUsed"},
                              {STATE_SCREEN_19, "m_bTongsUsed"},
                              {STATE_SCREEN_19, "m_bTongs2Used"}}};
