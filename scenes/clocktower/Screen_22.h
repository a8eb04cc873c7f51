#pragma once
// TScreen_22 (the dark workshop of the clock-tower town): its least form, with the members the town's
// other scenes read.
#include "scenes/common/NotBuiltScene.h"

class TScreen_22 : public TNotBuiltScene {
public:
    TScreen_22();
    // the hammer broke the window (the hammer rule reads it)
    bool m_bHammer2Used = false;
    // the hack-saw cut the window boards (the hack-saw rule reads it)
    bool m_bHackSawUsed = false;
};
