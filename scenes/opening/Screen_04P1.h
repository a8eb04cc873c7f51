#pragma once
// TScreen_04P1: the mechanical-bug lock (stage m_iCurState: 0 bug not in the lock, 1 boards played, 2 lock open).
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_04P1 : public TOpeningScene {
public:
    TScreen_04P1();
    ~TScreen_04P1() override;

};
