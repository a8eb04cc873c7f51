#pragma once
// TScreen_05: the steam room (its stage m_iCurState stays 0 in play).
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_05 : public TOpeningScene {
public:
    TScreen_05();
    ~TScreen_05() override;

    // the cut-scene with the story figure has been shown.
    bool m_bTrailer1Shown = false;
    // the postage stamp has been picked up.
    bool m_bPostageStampTaken = false;
};
