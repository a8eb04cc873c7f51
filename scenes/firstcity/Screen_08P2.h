#pragma once
// TScreen_08P2 (the poster puzzle): its least form, what the theatre square reads of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_08P2 : public TNotBuiltScene {
public:
    TScreen_08P2();
    bool m_bMatchesTaken = false; // the puzzle's reward has been taken
};
