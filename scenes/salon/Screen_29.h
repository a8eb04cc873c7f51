#pragma once
// TScreen_29: its least form, what the chapter's other scenes read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_29 : public TNotBuiltScene {
public:
    TScreen_29();
    bool m_bLens2Used = false; // the lens lit the gas burner
    bool m_bGloveUsed = false; // the glove took the dye out of the pan
    bool m_bBoomAniPlayed = false; // the scene after the explosion in the bar has played
};
