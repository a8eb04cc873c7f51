#pragma once
// TScreen_14: the stopped car.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_14 : public TOpeningScene {
public:
    TScreen_14();
    ~TScreen_14() override;

};
