#pragma once
// TScreen_20 (the clock-tower town chapter's first scene): its least form, what the train and the
// hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_20 : public TNotBuiltScene {
public:
    TScreen_20();
};
