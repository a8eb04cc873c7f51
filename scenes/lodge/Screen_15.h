#pragma once
// TScreen_15 (the lodge chapter's first scene): its least form, what the train and the hub read
// of it.
#include "scenes/LaterChapterScene.h"

class TScreen_15 : public TLaterChapterScene {
public:
    TScreen_15();
};
