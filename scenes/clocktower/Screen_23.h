#pragma once
// TScreen_23 (the clock tower of the clock-tower town): its least form, with the members the town's
// other scenes read.
#include "scenes/common/NotBuiltScene.h"

class TScreen_23 : public TNotBuiltScene {
public:
    TScreen_23();
    // the bells were levelled: the statuette of scene 21 comes out
    bool m_bZ2BellsPlayed = false;
    // the knife of zoom 1 was taken: the music shop's first search is offered
    bool m_bBluntKnifeTaken = false;
};
