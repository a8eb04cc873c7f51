#pragma once
// TScreen_27: its least form, what the chapter's other scenes read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_27 : public TNotBuiltScene {
public:
    TScreen_27();
    bool m_bWireUsed = false; // the wire opened the locked door of zoom 3
};
