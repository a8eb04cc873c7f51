#pragma once
// TScreen_13: the locomotive cab.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_13 : public TOpeningScene {
public:
    TScreen_13();
    ~TScreen_13() override;

    // pieces of masking tape on the cab's wires, 0 to 3.
    int m_iMaskingTapeUsed = 0;
    // the train has departed from the stop.
    bool m_bTrainGoPlayed = false;
};
