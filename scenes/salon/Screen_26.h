#pragma once
// TScreen_26 (the salon chapter's first scene reached from the hub): its least form, what the
// train and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_26 : public TNotBuiltScene {
public:
    TScreen_26();
};
