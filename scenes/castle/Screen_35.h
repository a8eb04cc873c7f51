#pragma once
// TScreen_35 (the scene of the main story's end): its least form, what the train and the hub read
// of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_35 : public TNotBuiltScene {
public:
    TScreen_35();
    bool m_bTrailer2Played = false; // the ending of the main story has been shown
    bool m_bZ1WinPlayed = false;     // the dial code is solved: the dome is stopped (the well reads it)
    bool m_bTorchlightTaken = false; // the torch has been picked up (the well's second list waits for it)
};
