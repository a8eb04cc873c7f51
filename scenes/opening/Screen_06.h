#pragma once
// TScreen_06: the vestibule hub (stage m_iCurState: 1 once the ghost-girl cut-scene started, 2 once the villain cut-scene started).
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_06 : public TOpeningScene {
public:
    TScreen_06();
    ~TScreen_06() override;

    // the villain cut-scene has run to its end.
    bool m_bTrailer2Shown = false;
    // the ghost-girl cut-scene has run to its end.
    bool m_bTrailer3Shown = false;
    // the first villain-catch animation has run to its end.
    bool m_b2CatchMorvaynePlayed = false;
    // the second villain-catch animation has run to its end.
    bool m_b3CatchPiperPlayed = false;
    // the third villain-catch animation has run to its end.
    bool m_b4CatchBlackWidowPlayed = false;
};
