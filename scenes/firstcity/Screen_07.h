#pragma once
// TScreen_07 (the first city chapter's first scene, the street): its least form, what the train
// and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_07 : public TNotBuiltScene {
public:
    TScreen_07();
    bool m_bCoinTaken = false; // the coin has been taken (the story chooser reads it)
};
