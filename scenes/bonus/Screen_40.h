#pragma once
// TScreen_40 (the bonus chapter's first scene; its progress counter m_iCurState counts 1 or more
// once the chapter is under way): its least form, what the train and the hub read of it.
#include "scenes/common/NotBuiltScene.h"

class TScreen_40 : public TNotBuiltScene {
public:
    TScreen_40();
};
