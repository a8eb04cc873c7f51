#pragma once
// TScreen_04: the coal wagon.
// The members other scenes read are public and keep their names.
#include "scenes/opening/OpeningScene.h"

class TScreen_04 : public TOpeningScene {
public:
    TScreen_04();
    ~TScreen_04() override;

    // coal has been put into the running stoker.
    bool m_bCoalUsed = false;
    // the stoker's torn feeding cable has been mended with the tape.
    bool m_bMaskingTapeUsed = false;
};
