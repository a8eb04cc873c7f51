#pragma once
// TScreen_28: its least form, what the chapter's other scenes read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_28 : public TNotBuiltScene {
public:
    TScreen_28();
    bool m_bWireUsed = false; // the wire lifted the catch of the advertisement case
    bool m_bGlove2Used = false; // the glove cleared the thorns
};
