#pragma once
// TScreen_18 (a scene of the lodge chapter): its least form, what the train and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_18 : public TNotBuiltScene {
public:
    TScreen_18();
    bool m_bTrailer1Played = false; // the first cut-scene has run (the hub's first villain catch follows)
};
