#pragma once
// TScreen_24 (the riverside of the clock-tower town): its least form, with the members the town's
// other scenes read.
#include "scenes/common/NotBuiltScene.h"

class TScreen_24 : public TNotBuiltScene {
public:
    TScreen_24();
    // the hammer knocked the door of zoom 3 open (the hammer rule reads it)
    bool m_bHammerUsed = false;
    // the reed pipe was fished out and taken
    bool m_bReedPipeTaken = false;
};
