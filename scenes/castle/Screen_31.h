#pragma once
// TScreen_31 (the castle chapter's first scene): its least form, what the train and the hub read
// of it.
#include "scenes/LaterChapterScene.h"

class TScreen_31 : public TLaterChapterScene {
public:
    TScreen_31();
};
