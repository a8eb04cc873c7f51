#pragma once
// TScreen_01: the first compartment, where a new game starts.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_01 : public TOpeningScene {
public:
    TScreen_01();
    ~TScreen_01() override;

    // the player accepted the tutorial of the compartment.
    bool m_bTutorialStarted = false;
};
