#pragma once
// TScreen_03: the dining car.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_03 : public TOpeningScene {
public:
    TScreen_03();
    ~TScreen_03() override;

};
