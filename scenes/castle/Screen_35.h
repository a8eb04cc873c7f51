#pragma once
// TScreen_35 (the scene of the main story's end): its least form, what the train and the hub read
// of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_35 : public TNotBuiltScene {
public:
    TScreen_35();
    bool m_bTrailer2Played = false; // the ending of the main story has been shown
};
