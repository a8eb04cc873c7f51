#pragma once
// TScreen_08H1 (the poster stand's hidden objects): its least form, what the theatre square
// reads of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_08H1 : public TNotBuiltScene {
public:
    TScreen_08H1();
    bool m_bPosterClicked = false; // the poster of the stand has been opened
};
