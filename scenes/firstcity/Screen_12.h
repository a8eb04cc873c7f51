#pragma once
// TScreen_12 (the last scene of the first city chapter): its least form, what the train and the
// hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_12 : public TNotBuiltScene {
public:
    TScreen_12();
    bool m_bMarysMedallionUsed = false; // the medallion has been left here
    bool m_bTrailer1Shown = false; // the first cut-scene has run to its end
};
