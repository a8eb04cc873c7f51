#pragma once
// TScreen_02: the train corridor.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_02 : public TOpeningScene {
public:
    TScreen_02();
    ~TScreen_02() override;

    // the corridor's second cut-scene has run to its end.
    bool m_bTrailer2Shown = false;
    // the dog's run through the corridor has been started.
    bool m_bDogRunPlayed = false;
};
