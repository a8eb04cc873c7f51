#pragma once
// TScreen_02H1: the luggage hidden-object scene.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_02H1 : public TOpeningScene {
public:
    TScreen_02H1();
    ~TScreen_02H1() override;

};
