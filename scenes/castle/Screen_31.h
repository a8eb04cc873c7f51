#pragma once
// TScreen_31 (the castle chapter's first scene): its least form, what the train and the hub read
// of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_31 : public TNotBuiltScene {
public:
    TScreen_31();
};
