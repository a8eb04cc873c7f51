#pragma once
// TScreen_15 (the lodge chapter's first scene): its least form, what the train and the hub read
// of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_15 : public TNotBuiltScene {
public:
    TScreen_15();
    bool m_bScissorsUsed = false; // the scissors were used here (scenes 17 and 19 read it)
};
