#pragma once
// TScreen_30 (a scene of the salon chapter): its least form, what the train and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_30 : public TNotBuiltScene {
public:
    TScreen_30();
    // the first cut-scene has run (the hub's third villain catch follows; the chapter rule reads
    // it)
    bool m_bTrailer1Played = false;
};
