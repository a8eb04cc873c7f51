#pragma once
// TScreen_36 (a scene of the castle chapter): its least form, what the train and the hub read of
// it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_36 : public TNotBuiltScene {
public:
    TScreen_36();
    bool m_bTrailer1Played = false; // the first cut-scene has run (the train and the window view follow it)
};
