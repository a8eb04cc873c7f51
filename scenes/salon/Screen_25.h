#pragma once
// TScreen_25 (the dark train car, behind the stopped car): its least form, what the train and the
// hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_25 : public TNotBuiltScene {
public:
    TScreen_25();
    bool m_bTrailer1Played = false; // the first cut-scene has run (the train and the window view follow it)
    bool m_bGrateOpened = false; // the grate has been opened
};
