#pragma once
// TScreen_21 (a scene of the clock-tower town chapter): its least form, what the train and the
// hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_21 : public TNotBuiltScene {
public:
    TScreen_21();
    // the luring pipe has been used in zoom 2 (the hub's second villain catch follows; the
    // chapter rule reads it)
    bool m_bLuringPipeUsed = false;
    bool m_bTongs2Used = false;  // the nippers cut the wire decoration (the nippers rule)
    bool m_bOldBootUsed = false; // the boot knocked the pipe down (the music shop's second search)
};
