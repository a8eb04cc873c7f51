#pragma once
// TScreen_17 (the lodge's cellar): its least form, what the upper floor reads of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_17 : public TNotBuiltScene {
public:
    TScreen_17();
    bool m_bScissorsUsed = false; // the scissors were used here (scenes 15 and 19 read it)
};
