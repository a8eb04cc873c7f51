#pragma once
// TScreen_04P2: the wire puzzle (stage m_iCurState: 0 before the bulb, 1..6 board being wired, 7 solved).
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_04P2 : public TOpeningScene {
public:
    TScreen_04P2();
    ~TScreen_04P2() override;

};
